// A top-level window that writes down what reaches it, for the tests of what the layer, the input
// devices and the widgets deliver to a window: its keys and pointer events, its children's
// notifications, its commands, the reports of the autorun channel and of finished tests, and the
// areas whose background it drew. Everything it writes down still goes to the layer's own handlers.
#pragma once

#include "lumo/wnd.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingWindow : public MainWndBase {
public:
    struct Notice {
        int code;
        int param;
        bool operator==(const Notice& o) const { return code == o.code && param == o.param; }
        friend std::ostream& operator<<(std::ostream& out, const Notice& n)
        {
            return out << "{" << n.code << ", " << n.param << "}";
        }
    };
    // A report (MSG_AUTORUN): its type, its number and its text, copied while the message lives.
    struct Report {
        int type;
        int number;
        bool hasText;
        std::string text;
    };

    RecordingWindow() = default;
    // A window whose background (and its transparent children's) is `ground`.
    explicit RecordingWindow(Color ground) { setBackgroundColor(ground); }

    int onKeydown(int key, int flags) override
    {
        input.push_back("down " + std::to_string(key));
        return MainWndBase::onKeydown(key, flags);
    }
    int onKeyUp(int key, int flags) override
    {
        input.push_back("up " + std::to_string(key));
        return MainWndBase::onKeyUp(key, flags);
    }
    int onMouseEvent(int x, int y, unsigned kind) override
    {
        const std::string name = kind == MOUSE_PRESS     ? "press "
                                 : kind == MOUSE_RELEASE ? "release "
                                 : kind == MOUSE_MOVE    ? "move "
                                                         : "pointer " + std::to_string(kind) + " ";
        input.push_back(name + std::to_string(x) + "," + std::to_string(y));
        return MainWndBase::onMouseEvent(x, y, kind);
    }
    int onNotify(WndBase* from, int code, int param) override
    {
        notices.push_back(Notice{code, param});
        return MainWndBase::onNotify(from, code, param);
    }
    int onCommand(LUMOMessage& msg) override
    {
        commands.push_back(msg.param1);
        return MainWndBase::onCommand(msg);
    }
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override
    {
        backgrounds.push_back(rect);
        return MainWndBase::onDrawBackground(dc, rect, wnd);
    }
    int handleMessage(LUMOMessage& msg) override
    {
        if (msg.id == MSG_AUTORUN)
            reports.push_back(Report{msg.param1, msg.param2, msg.text != nullptr, msg.text ? msg.text : ""});
        return MainWndBase::handleMessage(msg);
    }

    // The input since the last call.
    std::vector<std::string> take() { return std::exchange(input, {}); }
    // The parameters of the notices of `code`, in order.
    std::vector<int> params(int code) const
    {
        std::vector<int> found;
        for (const Notice& n : notices)
            if (n.code == code) found.push_back(n.param);
        return found;
    }

    // Keys ("down 13", "up 13") and pointer events in the window's coordinates ("press 10,20",
    // "move 15,20", "release 15,20"; "pointer 64 15,20" for a kind the layer does not have), in order.
    std::vector<std::string> input;
    std::vector<Notice> notices;
    std::vector<int> commands;  // their ids
    std::vector<Report> reports;
    std::vector<Rect> backgrounds;  // in the coordinates of the context they were drawn in
};

}  // namespace testsupport
