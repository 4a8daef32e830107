/*
 * Sets up the one-column grid and paints its rows. createGrid fixes the geometry once; afterwards
 * the supplier's drawItem is expected to call drawRow for each item, using the same ListLook so
 * that margins and insets agree.
 */
#include "widgets/listscreen.h"

#include "lumo/dc.h"
#include "widgets/qorsmoothgrid.h"

namespace listscreen {

namespace {

constexpr Color kOddRowColor = 0xf7be;
constexpr Color kCurrentRowColor = 0xdedb;  // also the line under every other row
constexpr Color kThumbColor = 0xad55;
constexpr int kCellMarginY = 8;
constexpr int kTextInsetY = 3;

}  // namespace

QorSmoothGrid* ListLook::createGrid(WndBase* parent, const Rect& rect, unsigned style, GridSupplier* supplier) const
{
    auto* grid = new QorSmoothGrid;
    grid->create(parent, rect, style);
    grid->setSupplier(supplier, false);
    // Whole rows only: a list 310 pixels high gets 310 / 40 = 7.
    grid->setRowCol(rect.height() / kRowHeight, 1);
    grid->setScrollBarWidth(scrollBarWidth);
    grid->setScrollBarColor(kListColor, kThumbColor);
    Rect cells = rect;
    cells.shrink(cellMargin, kCellMarginY);
    grid->wndToClient(cells);
    grid->setWorkRegion(cells);
    grid->showWindow(true);
    return grid;
}

void ListLook::drawRow(DC& dc, const Rect& cell, int index, bool current, const char* text, Color textColor) const
{
    dc.setPenColor(kListColor);
    dc.drawRect(cell);
    Rect inner = cell;
    // One pixel in on each side, so the fill leaves the frame just drawn untouched.
    inner.shrink(1, 1);
    if (current) {
        dc.fillRect(inner, kCurrentRowColor);
    } else {
        // The index, not the place on screen, picks the colour, so a row keeps its shade while
        // scrolling.
        dc.fillRect(inner, index % 2 == 0 ? kListColor : kOddRowColor);
        dc.setPenColor(kCurrentRowColor);
        dc.drawLine(inner.left, inner.bottom - 2, inner.right, inner.bottom);
    }
    dc.setTextColor(textColor);
    Rect textRect = cell;
    textRect.shrink(textInset, kTextInsetY);
    dc.drawText(textRect, text, DT_LEFT | DT_VCENTER, -1);
}

}  // namespace listscreen
