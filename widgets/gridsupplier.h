// What a QorSmoothGrid shows: the items, counted and drawn by their owner. The grid only lays out
// the cells and tells the supplier, in state bits, how each cell is to look.
#pragma once

#include "lumo/geometry.h"

class DC;

// State bits passed to GridSupplier::drawItem.
enum GridItemState : unsigned {
    GIS_SELECTED = 0x00000001,        // the selected item, while no selection frame moves
    GIS_EMPTY = 0x00020000,           // a cell past the items (index < 0 or >= count)
    GIS_MOVE_BOX = 0x00040000,        // the moving selection frame; index 0, no other bit
    GIS_NO_FOCUS = 0x00100000,        // the grid does not have the input focus
    GIS_MULTI_SELECTED = 0x00200000,  // the item is in the multi-selection set
};

class GridSupplier {
public:
    virtual ~GridSupplier() = default;
    virtual int getItemCount() = 0;
    // Draws one cell: `rect` in the grid's client coordinates, `state` a set of GridItemState bits.
    // The grid ignores the result.
    virtual int drawItem(DC& dc, const Rect& rect, int index, unsigned state) = 0;
    // True when drawItem paints every pixel of an item's rectangle: a transparent grid then draws
    // no background under the items (only under its empty slots).
    virtual bool drawsOpaqueItems() const { return false; }
};
