// The list of text rows that the full-screen windows show (the quick test's items, the update
// screen's log lines), laid out and drawn alike: a white grid of one column on the window's colour,
// each cell framed in white, the rows alternately white and off-white with a light grey line under
// each, the current row light grey. The window supplies the rows and says how each is coloured.
#pragma once

#include "lumo/color.h"
#include "lumo/geometry.h"

class DC;
class GridSupplier;
class QorSmoothGrid;
class WndBase;

namespace listscreen {

constexpr Color kWindowColor = 0x7baf;  // the window behind its children
constexpr Color kListColor = 0xffff;    // the list behind its cells, the cells' frames, the even rows
// The list holds as many rows as fit in its height at this one.
constexpr int kRowHeight = 40;

// Where one window's list puts its scrollbar, its cells and their text.
struct ListLook {
    int scrollBarWidth;
    int cellMargin;  // between the list's sides and its cells (8 above and below)
    int textInset;   // between a cell's sides and its text (3 above and below)

    // The list as a child of `parent` in `rect` (the parent's client coordinates), shown; its rows
    // are `supplier`'s, which the list does not own.
    QorSmoothGrid* createGrid(WndBase* parent, const Rect& rect, unsigned style, GridSupplier* supplier) const;
    // Paints row `index` in its cell: the frame around the row's own colour, each pixel of the cell
    // painted once, and the text, left-aligned and centred vertically, in `textColor`.
    void drawRow(DC& dc, const Rect& cell, int index, bool current, const char* text, Color textColor) const;
};

// The update screen's list of log lines, which its benchmark draws too: the look, and the text of the
// current line and of the others.
constexpr ListLook kLogListLook{8, 10, 5};
constexpr Color kLogCurrentTextColor = 0x339;
constexpr Color kLogTextColor = 0x5acb;

}  // namespace listscreen
