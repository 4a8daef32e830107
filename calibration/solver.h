// Touch calibration solver: fits the affine map from raw touch coordinates to screen coordinates
// to sample pairs by least squares, solved exactly in 96-bit integers.
//
// The result is the calibration record of seven ints A1, B1, C1, A2, B2, C2, Delta:
//     X = (A1*x + B1*y + C1) / Delta,  Y = (A2*x + B2*y + C2) / Delta
// for raw (x, y). C1 and C2 include half a screen unit, so that a truncating division rounds.
#pragma once

#include "calibration/largenum.h"

// The nine elements of a 3x3 matrix, row by row.
struct MATRIX33 {
    LARGENUM* elements[9];
};

// Fits the record to n sample pairs and keeps it as the current record; copies it to `out`
// (seven ints) unless `out` is null. Returns 1 if every sample then maps to within the error
// threshold, 0 if not or if the samples do not determine a map. n = 0 only drops the current
// record and returns 1.
int TouchPanelSetCalibration(int n, const int* screenX, const int* screenY, const int* rawX,
                             const int* rawY, int* out);

// Maps a raw point with the current record, in quarter screen units (negative results become 0).
// Without a usable record the raw values come back unchanged.
void TouchPanelCalibrateAPoint(int x, int y, int* outX, int* outY);

// 1 if every sample maps to within 10 screen units of its screen point, else 0.
int ErrorAnalysis(int n, const int* screenX, const int* screenY, const int* rawX, const int* rawY);

// det = the determinant of m; det must not be one of m's elements.
void ComputeMatrix33(LARGENUM* det, const MATRIX33* m);
