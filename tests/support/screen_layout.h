// kiosker's screens on 800 x 480 as the tests read them: the colours they show, where an operator
// touches, and what a picture of the screen says.
#pragma once

#include "pixels.h"

#include "lumo/bitmap.h"

namespace testsupport::screen {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

constexpr Color kWhite = 0xffff;
constexpr Color kBlack = 0x0000;
constexpr Color kGreen = 0x5d82;       // a passed item's name, the all-passed verdict
constexpr Color kRed = 0xf800;         // a failed item's name, the failure verdict, the update's report
constexpr Color kYellow = 0xffe0;      // the status of a test that was not judged
constexpr Color kDarkGrey = 0x5acb;    // an item not run yet, the log's lines
constexpr Color kLightGrey = 0xdedb;   // the selected row, the log's ground
constexpr Color kOddRow = 0xf7be;      // the list's near-white rows
constexpr Color kBlue = 0x5d5d;        // the title, the buttons, the boxes' frames
constexpr Color kLightBlue = 0x971f;   // the verdict's ground
constexpr Color kWindowColor = 0x7baf; // the windows' grey
constexpr Color kBoxColor = 0x8c71;    // a message box's face
constexpr Color kThumb = 0xad55;       // the list's scrollbar thumb
constexpr Color kHeadColor = 0x192b;   // the update screen's header band
constexpr Color kCalibrationGrey = 0x18E3;
constexpr Color kStrokeBlue = 0x001F;  // a stroke drawn on the calibration's grid
constexpr Color kBands[5] = {0xF800, 0x07E0, 0x001F, 0x07FF, 0xFFE0};  // the LCD test, top to bottom

// The message boxes' buttons: a question's "是" and "否", a notice's one button.
constexpr int kYesX = 347, kNoX = 457, kOkX = 402, kButtonY = 288;
constexpr Point kNextButton{530, 440};      // "下一项"
constexpr Point kPowerOffButton{710, 440};  // "关机"

// The list: rows of 42 pixels from y 78 to 372; row i of it scrolled to the top.
constexpr int kListTop = 78, kListBottom = 372, kRowHeight = 42;
inline Rect row(int i) { return Rect(12, kListTop + kRowHeight * i, 308, kListTop + kRowHeight * (i + 1)); }
inline const Rect kVerdict(320, 0, 800, 70);
inline const Rect kStatus(10, 385, 310, 425);

// The calibration's five targets, in the order it shows them.
constexpr Point kCalibrationTargets[5] = {{50, 50}, {750, 50}, {750, 430}, {50, 430}, {400, 240}};

// A message box over the middle of the screen.
inline bool boxUp(const Bitmap& shot) { return shot.pixel(400, 165) == kBoxColor && shot.pixel(260, 300) == kBoxColor; }
// The verdict in green or red, none of the other.
inline bool verdictIs(const Bitmap& shot, Color color)
{
    return colourCount(shot, kVerdict, color) > 300 && colourCount(shot, kVerdict, color == kRed ? kGreen : kRed) == 0;
}
inline bool allPassedShown(const Bitmap& shot) { return verdictIs(shot, kGreen) && boxUp(shot); }
inline bool failureVerdictShown(const Bitmap& shot) { return verdictIs(shot, kRed) && boxUp(shot); }

}  // namespace testsupport::screen
