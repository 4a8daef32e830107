/*
 * Turns the evdev records of one device into point and key actions. Mouse and ordinary key records
 * yield actions at once, while touch positions collect in DeviceState until a sync record lets the
 * protocol's own sync function report them. DeviceState and PointerState outlive a call and carry
 * positions, held keys and an unfinished drop into the next batch. After SYN_DROPPED, decodeInput
 * skips through the next SYN_REPORT, sets resyncNeeded and returns early. The caller then has to
 * run resyncInput with a fresh snapshot before decoding the remaining records, because the kept
 * state may no longer match the device.
 */
#include "input/decoder.h"

#include <algorithm>
#include <cstdint>

namespace {

// The pressure given with a press; releases carry 0.
constexpr int kPressed = 500;
// Differs from the record types decodeInput handles, so a sync that opens a batch does not count
// as following a position.
constexpr int kNoType = 31;
// A touch screen's own buttons: BTN_TOUCH and the tool buttons (BTN_TOOL_FINGER, ...).
constexpr int kFirstDigitizerButton = BTN_DIGI;
constexpr int kLastDigitizerButton = BTN_DIGI + 0xf;

InputAction point(int x, int y, int pressure, bool down, bool fromMouse)
{
    InputAction action{InputAction::POINT, {}, {}};
    action.point = PointInput{x, y, pressure, down, fromMouse};
    return action;
}

InputAction key(int code, int value)
{
    InputAction action{InputAction::KEY, {}, {}};
    action.key = KeyInput{code, value};
    return action;
}

// The touch contact's point: pressed where it is, or released where it was last.
void touchPoint(DeviceState& device, bool down, std::vector<InputAction>& out)
{
    out.push_back(point(static_cast<int16_t>(device.x), static_cast<int16_t>(device.y), down ? kPressed : 0, down, false));
    device.contact = down;
}

// The release has to go out before the positions are cleared, because touchPoint reports it at
// device.x and device.y. Without a contact down, nothing is sent and just the state is reset.
void releaseContact(DeviceState& device, std::vector<InputAction>& out)
{
    if (device.contact) touchPoint(device, false, out);
    device.x = device.y = kNoPosition;
    device.contact = false;
}

bool isDigitizerButton(int code) { return code >= kFirstDigitizerButton && code <= kLastDigitizerButton; }

// On a touch device the digitizer buttons never become key actions: BTN_TOUCH is just noted for
// syncSingle, the others are dropped. BTN_LEFT becomes a point at the mouse position, and other
// codes pass through as keys.
void translateKeyRecord(const InputRecord& record, DeviceState& device, PointerState& pointer,
                        std::vector<InputAction>& out)
{
    if (device.touch != TouchProtocol::None && isDigitizerButton(record.code)) {
        if (record.code == BTN_TOUCH) device.touching = record.value != 0;
        return;
    }
    // Autorepeat (value 2) leaves the set of held keys alone but is still passed on as a key
    // action below.
    if (record.value == 1) device.keysDown.insert(record.code);
    if (record.value == 0) device.keysDown.erase(record.code);
    if (record.code != BTN_LEFT) {
        out.push_back(key(record.code, record.value));
        return;
    }
    device.buttonDown = record.value == 1;
    out.push_back(point(pointer.mouseX, pointer.mouseY, device.buttonDown ? kPressed : 0, device.buttonDown, false));
}

// A mouse coordinate moved by a driver's delta, in 64 bits so that a wild delta cannot wrap
// around, then kept on the screen (0 to `limit`, the limit itself included).
int moved(int position, int32_t delta, int limit)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{position} + delta, 0, limit));
}

// Each relative record sends its own point without waiting for the sync. From (10, 10), a move by
// 3 and 2 reports (13, 10) and then (13, 12).
void translateRelEvent(const InputRecord& record, const DeviceState& device, PointerState& pointer,
                       std::vector<InputAction>& out)
{
    if (record.code == REL_X) pointer.mouseX = moved(pointer.mouseX, record.value, pointer.screenWidth);
    if (record.code == REL_Y) pointer.mouseY = moved(pointer.mouseY, record.value, pointer.screenHeight);
    out.push_back(point(pointer.mouseX, pointer.mouseY, device.buttonDown ? kPressed : 0, device.buttonDown, true));
}

// ---- Type A: the contact's positions; a touch major of 0 lifts it.

void absTypeA(const InputRecord& record, DeviceState& device, std::vector<InputAction>& out)
{
    switch (record.code) {
    case ABS_MT_POSITION_X:
        device.x = record.value;
        break;
    case ABS_MT_POSITION_Y:
        device.y = record.value;
        break;
    case ABS_MT_TOUCH_MAJOR:
        if (record.value > 0) break;
        // The lift: a release where the contact was last seen.
        touchPoint(device, false, out);
        // Forgetting the position keeps the sync that ends this report from pressing again at the
        // old spot.
        device.x = device.y = kNoPosition;
        break;
    default:
        break;
    }
}

// Runs for SYN_MT_REPORT as well as SYN_REPORT. Requiring an EV_ABS just before means that the
// SYN_REPORT directly after a SYN_MT_REPORT does not send the same point twice.
void syncTypeA(DeviceState& device, int previousType, std::vector<InputAction>& out)
{
    if (previousType == EV_ABS && device.x != kNoPosition && device.y != kNoPosition) touchPoint(device, true, out);
}

// ---- Type B: slots, one tracked contact.

void absTypeB(const InputRecord& record, DeviceState& device)
{
    // The chosen slot stays in force across reports until another ABS_MT_SLOT arrives, as the
    // protocol sends it just on a change.
    if (record.code == ABS_MT_SLOT) {
        device.slot = record.value;
        return;
    }
    if (device.slot < 0 || device.slot >= kTouchSlots) return;  // a contact beyond the slots followed
    TouchSlot& slot = device.slots[static_cast<size_t>(device.slot)];
    switch (record.code) {
    case ABS_MT_TRACKING_ID:
        // Compared before the id is overwritten. In a slot holding id 7, id 8 is an arrival, while
        // a repeated 7 or a lift (-1) is not. A lift keeps the slot's x and y, since the kernel
        // omits unchanged values and a new contact may come without one of them.
        slot.arrived = record.value >= 0 && slot.id != record.value;
        slot.id = record.value;
        break;
    case ABS_MT_POSITION_X:
        slot.x = record.value;
        break;
    case ABS_MT_POSITION_Y:
        slot.y = record.value;
        break;
    default:
        return;
    }
    slot.changed = true;
}

// The id >= 0 test matters because device.tracked is -1 when nothing is tracked, which would
// otherwise match a slot emptied by a lift.
const TouchSlot* slotOf(const DeviceState& device, int id)
{
    for (const TouchSlot& slot : device.slots)
        if (slot.id == id && id >= 0) return &slot;
    return nullptr;
}

bool placed(const TouchSlot& slot) { return slot.x != kNoPosition && slot.y != kNoPosition; }

// Lets one contact drive the pointer until it lifts. With contacts 5 and 6 down and 5 tracked,
// lifting 5 sends a release and 6 stays ignored, as its arrival flag was cleared in an earlier
// report. If contact 7 lands in the same report that lifts 5, the release is followed by a press
// at 7.
void syncTypeB(DeviceState& device, std::vector<InputAction>& out)
{
    const TouchSlot* tracked = slotOf(device, device.tracked);
    if (device.tracked >= 0 && !tracked) {
        releaseContact(device, out);  // the tracked contact lifted
        device.tracked = -1;
    }
    if (!tracked) {
        // A contact that came in this report takes the pointer; one that was there before does not.
        for (const TouchSlot& slot : device.slots)
            if (slot.id >= 0 && slot.arrived && placed(slot)) {
                tracked = &slot;
                device.tracked = slot.id;
                break;
            }
    }
    if (tracked && tracked->changed && placed(*tracked)) {
        device.x = tracked->x;
        device.y = tracked->y;
        touchPoint(device, true, out);
    }
    // Both flags describe a single report; left set, a resting contact would pass for a new one
    // later.
    for (TouchSlot& slot : device.slots) slot.changed = slot.arrived = false;
}

// ---- Single touch: one position and BTN_TOUCH.

void absSingle(const InputRecord& record, DeviceState& device)
{
    if (record.code == ABS_X) device.x = record.value;
    if (record.code == ABS_Y) device.y = record.value;
    if (record.code == ABS_X || record.code == ABS_Y) device.moved = true;
}

// Sends a press when the position moved or the contact is new, so a touch at an unchanged position
// still registers and an idle report adds nothing. A touch whose coordinates are not both known
// yet waits for a later sync.
void syncSingle(DeviceState& device, std::vector<InputAction>& out)
{
    if (device.touching && device.x != kNoPosition && device.y != kNoPosition && (device.moved || !device.contact))
        touchPoint(device, true, out);
    else if (!device.touching && device.contact)
        touchPoint(device, false, out);
    device.moved = false;
}

}  // namespace

// Returns how many records were used, which is less than count when a dropped stretch ends before
// the last record. With SYN_DROPPED at index 3 and the next SYN_REPORT at index 6 it returns 7,
// and decoding resumes there after the resync. If the batch ends first, device.dropping stays set
// for the next call.
size_t decodeInput(const InputRecord* records, size_t count, DeviceState& device, PointerState& pointer,
                   std::vector<InputAction>& out)
{
    int previousType = kNoType;
    for (size_t i = 0; i < count; ++i) {
        const InputRecord& record = records[i];
        if (device.dropping) {
            // What came before the overflow's end is incomplete: the state is read back instead.
            if (record.type == EV_SYN && record.code == SYN_REPORT) {
                device.dropping = false;
                device.resyncNeeded = true;
                return i + 1;
            }
            continue;
        }
        switch (record.type) {
        case EV_KEY:
            translateKeyRecord(record, device, pointer, out);
            break;
        case EV_ABS:
            if (device.touch == TouchProtocol::MultiTouchB)
                absTypeB(record, device);
            else if (device.touch == TouchProtocol::SingleTouch)
                absSingle(record, device);
            else
                absTypeA(record, device, out);
            break;
        case EV_REL:
            translateRelEvent(record, device, pointer, out);
            break;
        case EV_SYN:
            if (record.code == SYN_DROPPED) {
                device.dropping = true;
                break;
            }
            if (device.touch == TouchProtocol::MultiTouchB && record.code == SYN_REPORT)
                syncTypeB(device, out);
            else if (device.touch == TouchProtocol::SingleTouch && record.code == SYN_REPORT)
                syncSingle(device, out);
            else if (device.touch == TouchProtocol::MultiTouchA || device.touch == TouchProtocol::None)
                syncTypeA(device, previousType, out);
            break;
        // A record such as EV_MSC between a position and its sync must not hide the EV_ABS that
        // syncTypeA looks for.
        default:
            continue;  // the previous type stays
        }
        previousType = record.type;
    }
    return count;
}

// Brings the kept state in line with the snapshot and sends the actions that were missed. With
// keys 30 and 42 held before and 42 and 48 held now, it sends 30 up and 48 down and nothing for
// 42.
void resyncInput(const DeviceSnapshot& snapshot, DeviceState& device, PointerState& pointer,
                 std::vector<InputAction>& out)
{
    device.resyncNeeded = false;
    // The keys whose release or press was lost, as the records would have brought them.
    const std::set<int> now(snapshot.keysDown.begin(), snapshot.keysDown.end());
    // Collected first and applied afterwards, because translateKeyRecord inserts into and erases
    // from device.keysDown, which these loops are still reading.
    std::vector<InputRecord> lost;
    for (int code : device.keysDown)
        if (!now.count(code)) lost.push_back(InputRecord{EV_KEY, static_cast<uint16_t>(code), 0});
    for (int code : now)
        if (!device.keysDown.count(code) && !(device.touch != TouchProtocol::None && isDigitizerButton(code)))
            lost.push_back(InputRecord{EV_KEY, static_cast<uint16_t>(code), 1});
    // Replaying them as records also updates keysDown and turns a lost BTN_LEFT change into a
    // point.
    for (const InputRecord& record : lost) translateKeyRecord(record, device, pointer, out);

    switch (device.touch) {
    case TouchProtocol::None:
        break;
    case TouchProtocol::MultiTouchA:
        // The contact is given up without consulting the snapshot; the next report with both
        // coordinates presses again.
        releaseContact(device, out);
        break;
    case TouchProtocol::SingleTouch:
        device.touching = snapshot.touching;
        if (!snapshot.touching) {
            releaseContact(device, out);
            break;
        }
        device.x = snapshot.x;
        device.y = snapshot.y;
        // Forces a point at the snapshot's position even when the contact was already down, where
        // syncSingle would otherwise stay silent.
        device.moved = true;
        syncSingle(device, out);
        break;
    case TouchProtocol::MultiTouchB:
        device.slots = snapshot.slots;
        // A tracked contact still there is where it is now; one gone releases the pointer, and a
        // contact that came meanwhile takes it.
        for (TouchSlot& slot : device.slots) slot.changed = slot.arrived = slot.id >= 0;
        syncTypeB(device, out);
        break;
    }
}
