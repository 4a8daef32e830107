// A flat push button: a filled rectangle with a caption, drawn over the parent's background, with a
// pressed look (the caption shifts) and a disabled look (a grey caption). Pressing and clicking are
// the layer's default pointer and key handling: a click notifies the parent with NOTIFY_CLICKED.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/color.h"
#include "lumo/wnd.h"

#include <string>

class DC;

// What the button tells its parent when it gains (param 1) or loses (param 0) the focus.
constexpr int NOTIFY_FOCUS_CHANGED = 0x80;

// The slot a bitmap is given for. Slots 1 and 2 shift the caption while the button is pressed.
enum BmpSlotType : int {
    BMP_SLOT_FACE = 1,
    BMP_SLOT_FACE_ALT = 2,
};

class QorButton : public WndBase {
public:
    static constexpr Color kDisabledTextColor = 0x5ACB;
    static constexpr int kPressedShift = 2;  // pixels right and down

    QorButton() = default;
    ~QorButton() override;

    int onPaint() override;
    int onFocus(bool gained) override;
    int onMouseStatusChanged() override;
    // Draws the button into `rect` of `dc`: the parent's background, the fill and the caption. The
    // focus does not change the drawing.
    virtual int drawButton(DC& dc, Rect rect, bool focused, bool pressed, bool disabled);

    // The caption in UTF-8 (null: none); the button keeps a copy.
    void setText(const char* text, bool redraw);
    const char* getText() const { return m_text.c_str(); }
    // The fill colour and a second colour, which is kept but not drawn.
    void setColor(Color background, Color alternative);
    // The caption's colour and the pen colour set before the caption is drawn.
    void setTextColor(Color text, Color pen);
    // drawText alignment flags for the caption.
    void setAlignFlag(int flags);
    // Holds a bitmap for the button (not drawn); with `own` the button deletes it when it is
    // replaced by another one and with the button.
    void setBmp(Bitmap* bitmap, BmpSlotType slot, bool own);
    Bitmap* getBmp() const { return m_bmp; }

private:
    Bitmap* m_bmp = nullptr;
    bool m_ownBmp = false;
    BmpSlotType m_bmpSlot = BMP_SLOT_FACE;
    std::string m_text;
    int m_alignFlag = 0x422;
    Color m_textColor = 0xFFFF;
    Color m_penColor = 0x0000;
    Color m_bgColor = 0x5D5D;
    Color m_altColor = 0x971F;
};
