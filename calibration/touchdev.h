// The touch driver's calibration requests on "/dev/ts_lumo": raw mode, the calibration record, and
// the last raw touch. The driver maps raw points with the record it was given last.
#pragma once

#include <linux/ioctl.h>

constexpr const char* TS_DEVICE_PATH = "/dev/ts_lumo";

// The calibration record: X = (A1*x + B1*y + C1) / Delta, Y = (A2*x + B2*y + C2) / Delta.
enum CalRecordField : int { CAL_A1, CAL_B1, CAL_C1, CAL_A2, CAL_B2, CAL_C2, CAL_DELTA, CAL_RECORD_INTS };
constexpr int CAL_IDENTITY[CAL_RECORD_INTS] = {1, 0, 0, 0, 1, 0, 1};

// The driver's requests. They encode the size of one int, yet each carries a whole record of seven
// ints: the program always passes the whole record.
constexpr unsigned long CAL_START = _IO('t', 1);         // enter raw mode
constexpr unsigned long CAL_DONE = _IOW('t', 2, int);    // set the record (leaves raw mode)
constexpr unsigned long RAWDATA = _IOR('t', 3, int);     // the last raw touch: x, y in the first two ints

// Commands of pointerCalibrationSet.
enum PointerCalibrationCommand : int { CAL_CMD_START = 0, CAL_CMD_DONE = 1, CAL_CMD_RAWDATA = 2 };

// Issues one request with `record` (seven ints). 0, or -1 when the device cannot be opened or the
// request fails (both reported on standard output). Another command does nothing and gives 0.
// The device is opened on first use and kept; a device that went away is opened once more.
int pointerCalibrationSet(int command, int* record);

// Closes the kept descriptor (the next request opens the device again).
void pointerCalibrationClose();
