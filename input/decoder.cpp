#include "input/decoder.h"

#include <algorithm>

namespace {

constexpr int kPressed = 500;
constexpr int kNoType = 31;

InputAction point(int x, int y, int pressure, bool down, bool fromMouse)
{
    InputAction action{InputAction::POINT, {}, {}};
    action.point = PointInput{x, y, pressure, down, fromMouse};
    return action;
}

InputAction key(const InputRecord& record)
{
    InputAction action{InputAction::KEY, {}, {}};
    action.key = KeyInput{record.code, record.value};
    return action;
}

void decodeKey(const InputRecord& record, PointerState& state, std::vector<InputAction>& out)
{
    if (record.code != BTN_LEFT) {
        out.push_back(key(record));
        return;
    }
    state.buttonDown = record.value == 1;
    out.push_back(point(state.mouseX, state.mouseY, state.buttonDown ? kPressed : 0, state.buttonDown, false));
}

void decodeAbs(const InputRecord& record, PointerState& state, std::vector<InputAction>& out)
{
    switch (record.code) {
    case ABS_MT_POSITION_X:
        state.absX = record.value;
        break;
    case ABS_MT_POSITION_Y:
        state.absY = record.value;
        break;
    case ABS_MT_TOUCH_MAJOR:
        if (record.value > 0) break;
        // The lift: a release where the touch was last seen.
        out.push_back(point(static_cast<int16_t>(state.absX), static_cast<int16_t>(state.absY), 0, false, false));
        state.absX = state.absY = PointerState::kNone;
        break;
    default:
        break;
    }
}

void decodeRel(const InputRecord& record, PointerState& state, std::vector<InputAction>& out)
{
    if (record.code == REL_X) state.mouseX = std::clamp(state.mouseX + record.value, 0, state.screenWidth);
    if (record.code == REL_Y) state.mouseY = std::clamp(state.mouseY + record.value, 0, state.screenHeight);
    out.push_back(point(state.mouseX, state.mouseY, state.buttonDown ? kPressed : 0, state.buttonDown, true));
}

}  // namespace

void decodeInput(const InputRecord* records, size_t count, PointerState& state, std::vector<InputAction>& out)
{
    int previousType = kNoType;
    for (size_t i = 0; i < count; ++i) {
        const InputRecord& record = records[i];
        switch (record.type) {
        case EV_KEY:
            decodeKey(record, state, out);
            break;
        case EV_ABS:
            decodeAbs(record, state, out);
            break;
        case EV_REL:
            decodeRel(record, state, out);
            break;
        case EV_SYN:
            if (previousType == EV_ABS && state.absX != PointerState::kNone && state.absY != PointerState::kNone)
                out.push_back(point(static_cast<int16_t>(state.absX), static_cast<int16_t>(state.absY), kPressed,
                                    true, false));
            break;
        default:
            continue;  // the previous type stays
        }
        previousType = record.type;
    }
}
