/*
 * Turns raw input records into key and pointer actions, appended to the caller's list in record
 * order. decodeInput picks a translator by record type; the translators update the shared
 * PointerState, which carries touch and mouse positions into the next call. Touch points wait for
 * the EV_SYN that closes a group, while keys, mouse moves and releases go out at once.
 */
#include "input/decoder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kPressed = 500;
// Equals none of the types decodeInput handles, so an EV_SYN at the start of a call does not count
// as following EV_ABS.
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

void translateKeyRecord(const InputRecord& record, PointerState& state, std::vector<InputAction>& out)
{
    if (record.code != BTN_LEFT) {
        out.push_back(key(record));
        return;
    }
    state.buttonDown = record.value == 1;
    out.push_back(point(state.mouseX, state.mouseY, state.buttonDown ? kPressed : 0, state.buttonDown, false));
}

void translateAbsEvent(const InputRecord& record, PointerState& state, std::vector<InputAction>& out)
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
        // Forgetting the position keeps the EV_SYN that follows the lift from adding a pressed
        // point after the release.
        state.absX = state.absY = PointerState::kNone;
        break;
    default:
        break;
    }
}

// A mouse coordinate moved by a driver's delta, in 64 bits so that a wild delta cannot wrap
// around, then kept on the screen (0 to `limit`, the limit itself included).
int moved(int position, int32_t delta, int limit)
{
    // At 790 on an 800 pixel wide screen, a delta of 50 gives 840 and is kept at 800. std::clamp
    // needs `limit` to be 0 or more.
    return static_cast<int>(std::clamp<int64_t>(int64_t{position} + delta, 0, limit));
}

void translateRelEvent(const InputRecord& record, PointerState& state, std::vector<InputAction>& out)
{
    if (record.code == REL_X) state.mouseX = moved(state.mouseX, record.value, state.screenWidth);
    if (record.code == REL_Y) state.mouseY = moved(state.mouseY, record.value, state.screenHeight);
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
            translateKeyRecord(record, state, out);
            break;
        case EV_ABS:
            translateAbsEvent(record, state, out);
            break;
        case EV_REL:
            translateRelEvent(record, state, out);
            break;
        case EV_SYN:
            // The kernel leaves out an axis that has not changed, so one coordinate may date from
            // an earlier group: X 100, Y 50, EV_SYN, then X 110, EV_SYN gives points at 100,50 and
            // 110,50.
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
