// The log box: the layer's multi-line edit box with a background colour of its own, and a grey
// cover over its text while it is disabled.
#pragma once

#include "lumo/color.h"
#include "lumo/edit.h"

class QorEdit : public Edit {
public:
    enum Style : unsigned {
        // At creation the box becomes transparent, white on black, and fills its background with
        // the colour of setEditBGColor. Disabled is the layer's WS_DISABLED.
        ES_OWN_BACKGROUND = 0x10000000,
    };
    static constexpr Color kDisabledCover = 0x632C;
    static constexpr int kCoverBorder = 2;

    QorEdit();

    // WndBase::create, with the setup of ES_OWN_BACKGROUND. 0 on success.
    int create(WndBase* parent, const Rect& rect, unsigned style);
    void setEditBGColor(Color color);

    int onPaint() override;
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override;
    // A printable key (0x20 to 0x7E) is also posted to the box as a character message, ahead of
    // the layer's own handling of the key.
    int onKeydown(int key, int flags) override;

private:
    Color m_editBgColor;
};
