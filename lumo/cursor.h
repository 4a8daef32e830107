// The one screen cursor: a picture laid over the screen, its transparent colour given with it.
// The position is the picture's top-left corner.
#pragma once

#include "lumo/bitmap.h"

class Cursor {
public:
    // Loads the picture at `path` as the cursor (kept hidden until setVisible(true)). 0, or -1 when
    // the picture cannot be loaded.
    static int create(const char* path, Color colorKey);
    static void setPos(int x, int y);
    // The same as setPos: both names are in use.
    static void moveTo(int x, int y);
    static void setVisible(bool visible);
    // Shows `picture` (not owned; null: nothing) with its transparent colour.
    static void changeCursorBmp(const Bitmap* picture, Color colorKey);
};
