/*
 * Maps a colour index to a fixed 16-bit value; an unknown index gives 0x0000, the same as TEXT.
 */
#include "lumo/sysconf.h"

unsigned short SysConf::getColor(int index)
{
    switch (index) {
    case WINDOW:
        return 0xC618;
    case TEXT:
        return 0x0000;
    case HIGHLIGHT:
        return 0x339F;
    case EDIT:
        return 0xFFFF;
    default:
        return 0x0000;
    }
}
