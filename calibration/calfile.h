// The stored calibration: the file "calibration.dat" in the working directory holds one record of
// seven ints (28 bytes, in the machine's byte order), handed to the touch driver at start-up.
#pragma once

constexpr const char* CALIBRATION_FILE = "calibration.dat";

// Creates or truncates the file and writes `length` bytes of `buffer`. 0, or -1 when the file
// cannot be opened or not all of it could be written.
int writeConfigFile(char* buffer, int length);

// Reads the file into `buffer`, which it must fill exactly: 0, or -1 (and `buffer` unchanged) when
// the file cannot be opened or holds fewer or more than `length` bytes.
int loadConfigFile(char* buffer, int length);

// Hands the stored record to the driver. 1 when the driver took it; 0 when there is no file
// ("First calibrated! "), the stored record is the identity or unusable ("uncalibrated.. "), or
// the driver refused it.
int touchScreenCalibrate();
