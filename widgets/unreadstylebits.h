// Style bits that nothing reads. The quick test and the update screen have always created their
// lists (smooth grids), and the quick test its log box, with these bits set; neither the GUI layer
// nor the grid nor the edit box tests them, so they change nothing. Having no meaning to name, they
// are named for the control whose style carries them and their bit number: the styles are then
// spelt in named bits and keep the values they have always had.
#pragma once

// In the lists' style, beside the grid's own bits (SGS_*).
constexpr unsigned kListUnreadBit19 = 1u << 19;
constexpr unsigned kListUnreadBit27 = 1u << 27;

// In the log box's style, beside the edit box's own bit (QorEdit::ES_OWN_BACKGROUND). On a grid
// bit 25 would be SGS_FOCUS_LEAVES_AT_ENDS; the edit box does not read it.
constexpr unsigned kLogUnreadBit19 = 1u << 19;
constexpr unsigned kLogUnreadBit22 = 1u << 22;
constexpr unsigned kLogUnreadBit25 = 1u << 25;
