// The layer's system colours.
#pragma once

class SysConf {
public:
    enum ColorIndex {
        WINDOW = 0,     // window background
        TEXT = 1,       // text
        HIGHLIGHT = 2,  // selection and focus marks
        EDIT = 3,       // edit box background (white)
    };
    static unsigned short getColor(int index);
};
