// Records to key and pointer events: the byte layout of the kernel's records and the decoding table.
#include "input_records.h"

#include "input/decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace inputtest;

namespace {

// An action as text: "key 30 1", "down 120,80 500", "up 130,90 0", "mouse down 5,5 500".
std::string describe(const InputAction& action)
{
    // The text holds the fields a case compares, so expected lists read as plain strings. A key
    // gives code and value: KEY_A (30) pressed is "key 30 1", its auto-repeat "key 30 2", its
    // release "key 30 0".
    if (action.kind == InputAction::KEY)
        return "key " + std::to_string(action.key.code) + " " + std::to_string(action.key.value);
    // The "mouse " prefix follows fromMouse alone. In the left-button case the press reads "down
    // 20,20 500" without it, while the moves between press and release carry it, so the expected
    // texts tell the two sources apart.
    const PointInput& p = action.point;
    return std::string(p.fromMouse ? "mouse " : "") + (p.down ? "down " : "up ") + std::to_string(p.x) + "," +
           std::to_string(p.y) + " " + std::to_string(p.pressure);
}

// Decodes reads (each a list of records) one after the other with one state, the device's
// protocol `touch`; each dropped stretch reads back as the next of `snapshots`.
std::vector<std::string> decode(std::vector<std::vector<InputRecord>> reads, PointerState state = {},
                                TouchProtocol touch = TouchProtocol::MultiTouchA,
                                std::vector<DeviceSnapshot> snapshots = {})
{
    // A width of zero stands for "no screen given", and both sizes are then set together. Cases
    // that set only the mouse position still get 800 x 480, the limits their clamped moves are
    // checked against.
    if (!state.screenWidth) state.screenWidth = 800, state.screenHeight = 480;
    // One device state serves all the reads of a case, so a contact, a slot or a held key from one
    // read is still known in the next. A fresh one per read would break every drag that is spread
    // over reads.
    DeviceState device;
    device.touch = touch;
    std::vector<std::string> seen;
    size_t resyncs = 0;
    for (const auto& read : reads) {
        std::vector<InputAction> actions;
        // The loop has no step of its own: decodeInput returns how many records it took, and it
        // may stop before the end of the read. The rest is decoded only after the resync below, so
        // in the type-B drag with an overflow the 140 read back comes before the 150 that follows
        // the dropped stretch.
        for (size_t done = 0; done < read.size();) {
            done += decodeInput(read.data() + done, read.size() - done, device, state, actions);
            if (!device.resyncNeeded) continue;
            // This check does not end the test, so the next line must not index past the list: a
            // surplus resync gets a blank snapshot. It is counted all the same, and the comparison
            // at the end fails too.
            EXPECT_LT(resyncs, snapshots.size()) << "a dropped stretch more than the test expects";
            resyncInput(resyncs < snapshots.size() ? snapshots[resyncs] : DeviceSnapshot{}, device, state, actions);
            ++resyncs;
        }
        for (const InputAction& action : actions) seen.push_back(describe(action));
    }
    // The check inside the loop catches too many resyncs, this one too few: a case whose
    // SYN_DROPPED went unnoticed would leave snapshots unused.
    EXPECT_EQ(resyncs, snapshots.size());
    return seen;
}

// What a single-touch screen reads back while a finger is down. The slots keep their defaults; a
// lifted finger is the plain DeviceSnapshot{}.
DeviceSnapshot touchingAt(int x, int y)
{
    DeviceSnapshot snapshot;
    snapshot.touching = true;
    snapshot.x = x;
    snapshot.y = y;
    return snapshot;
}

// Type-B slots as they read back: {tracking id, x, y} from slot 0 on.
DeviceSnapshot slotsOf(std::vector<TouchSlot> slots)
{
    // The copy overwrites slots from index 0 and does not make room, so a caller may pass no more
    // than the snapshot holds. Slots not given keep their defaults, and slotsOf({}) relies on
    // those meaning that no contact is left.
    DeviceSnapshot snapshot;
    std::copy(slots.begin(), slots.end(), snapshot.slots.begin());
    return snapshot;
}

}  // namespace

TEST(InputRecords, WholeRecordsInTheKernelsOwnLayout)
{
    // Two records with different types and a negative value: an offset wrong by a field, or a
    // value read as unsigned, shows up in the checks below.
    std::string bytes = bytesOf({key(KEY_A, 1), abs(ABS_MT_POSITION_X, -7)});
    ASSERT_EQ(bytes.size(), 2 * sizeof(struct input_event));
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    // The index counts records, not bytes: record 1 starts sizeof(struct input_event) bytes into
    // the buffer.
    InputRecord second = recordAt(raw, 1);
    EXPECT_EQ(second.type, EV_ABS);
    EXPECT_EQ(second.code, ABS_MT_POSITION_X);
    EXPECT_EQ(second.value, -7);
    // The kernel's structure, as the C library declares it: the fields after the time.
    struct input_event ev;
    // Copied out rather than cast, since the bytes of a string need not be aligned for the
    // structure.
    std::memcpy(&ev, raw, sizeof ev);
    EXPECT_EQ(ev.type, EV_KEY);
    EXPECT_EQ(ev.code, KEY_A);
    EXPECT_EQ(ev.value, 1);
    // A read that ends inside a record: the part does not count.
    EXPECT_EQ(wholeRecords(bytes.size() + sizeof(struct input_event) / 2), 2u);
    // One byte short of a record is still no record; the division rounds down.
    EXPECT_EQ(wholeRecords(sizeof(struct input_event) - 1), 0u);
}

TEST(InputDecoder, RecordsBecomeKeysAndPoints)
{
    const int X = ABS_MT_POSITION_X, Y = ABS_MT_POSITION_Y, MAJOR = ABS_MT_TOUCH_MAJOR;
    // The mouse starts at 20,20. In the case of moves that stay on the screen, X 20 - 50 is held
    // at 0, Y 20 + 1000 at 480 and X 0 + 5000 at 800; the wheel record moves nothing but still
    // repeats the position.
    PointerState mouseAt20;
    mouseAt20.mouseX = mouseAt20.mouseY = 20;
    struct Case {
        const char* what;
        std::vector<std::vector<InputRecord>> reads;
        std::vector<std::string> expected;
        PointerState state;
    } cases[] = {
        {"touch down, move, lift",
         {{abs(X, 120), abs(Y, 80), syn(SYN_MT_REPORT), syn()},
          {abs(X, 130), abs(Y, 90), syn(SYN_MT_REPORT), syn()},
          {abs(MAJOR, 0), syn(SYN_MT_REPORT), syn()}},
         {"down 120,80 500", "down 130,90 500", "up 130,90 0"},
         {}},
        {"a report needs both coordinates", {{abs(X, 5), syn()}}, {}, {}},
        {"other types between leave the previous one", {{abs(X, 1), abs(Y, 2), {EV_MSC, MSC_SCAN, 9}, syn()}},
         {"down 1,2 500"},
         {}},
        // The previous type starts afresh with each read: this SYN follows nothing.
        {"a read's first sync ends nothing", {{abs(X, 1), abs(Y, 2)}, {syn()}}, {}, {}},
        {"a lift without a position is at (0, 0)", {{abs(MAJOR, 0)}}, {"up 0,0 0"}, {}},
        {"a touch major above zero is no lift", {{abs(MAJOR, 3)}}, {}, {}},
        {"keys with their values", {{key(KEY_A, 1), key(KEY_A, 2), key(KEY_A, 0), key(BTN_RIGHT, 0), syn()}},
         {"key 30 1", "key 30 2", "key 30 0", "key 273 0"},
         {}},
        {"relative moves stay on the screen",
         {{rel(REL_X, -50)}, {rel(REL_Y, 1000)}, {rel(REL_X, 5000)}, {rel(REL_WHEEL, 1)}},
         {"mouse up 0,20 0", "mouse up 0,480 0", "mouse up 800,480 0", "mouse up 800,480 0"},
         mouseAt20},
        {"the left button drags",
         {{key(BTN_LEFT, 1)}, {rel(REL_X, 10), rel(REL_Y, 5)}, {key(BTN_LEFT, 0)}},
         {"down 20,20 500", "mouse down 30,20 500", "mouse down 30,25 500", "up 30,25 0"},
         mouseAt20},
    };
    // A relative record makes a point by itself, without waiting for a sync: in the drag, X +10
    // and Y +5 give 30,20 and then 30,25. An absolute position waits for the sync, so a touch
    // moves on both axes at once.
    for (const Case& c : cases) EXPECT_EQ(decode(c.reads, c.state), c.expected) << c.what;
}

// Type B: slots, one tracked contact, lifts by tracking id -1.
TEST(InputDecoder, TypeBFollowsOneTrackedContact)
{
    // Cases that name no slot rely on slot 0 being the current one at the start. An axis that a
    // report leaves out keeps its value: after 100,200, a lone X of 110 gives 110,200.
    const int SLOT = ABS_MT_SLOT, ID = ABS_MT_TRACKING_ID, X = ABS_MT_POSITION_X, Y = ABS_MT_POSITION_Y;
    struct Case {
        const char* what;
        std::vector<std::vector<InputRecord>> reads;
        std::vector<std::string> expected;
        std::vector<DeviceSnapshot> snapshots;
    } cases[] = {
        {"a tap", {{abs(SLOT, 0), abs(ID, 5), abs(X, 100), abs(Y, 200), key(BTN_TOUCH, 1), syn()}, {abs(ID, -1), key(BTN_TOUCH, 0), syn()}},
         {"down 100,200 500", "up 100,200 0"}, {}},
        {"a drag, one axis at a time",
         {{abs(ID, 5), abs(X, 100), abs(Y, 200), syn()}, {abs(X, 110), syn()}, {abs(Y, 210), syn()}, {abs(ID, -1), syn()}},
         {"down 100,200 500", "down 110,200 500", "down 110,210 500", "up 110,210 0"}, {}},
        {"a second finger moves nothing, also after the first lifted; the next new one takes the pointer",
         {{abs(SLOT, 0), abs(ID, 5), abs(X, 100), abs(Y, 200), syn()},
          {abs(SLOT, 1), abs(ID, 6), abs(X, 300), abs(Y, 300), syn()},
          {abs(X, 310), syn()},
          {abs(SLOT, 0), abs(X, 120), syn()},
          {abs(ID, -1), syn()},
          {abs(SLOT, 1), abs(X, 320), syn()},
          {abs(ID, -1), syn()},
          {abs(SLOT, 0), abs(ID, 7), abs(X, 50), abs(Y, 60), syn()}},
         {"down 100,200 500", "down 120,200 500", "up 120,200 0", "down 50,60 500"}, {}},
        {"a contact that changes slot is followed by its tracking id",
         {{abs(SLOT, 0), abs(ID, 5), abs(X, 100), abs(Y, 200), syn()},
          {abs(ID, -1), abs(SLOT, 1), abs(ID, 5), abs(X, 150), abs(Y, 250), syn()}},
         {"down 100,200 500", "down 150,250 500"}, {}},
        {"slots beyond those followed are not seen", {{abs(SLOT, kTouchSlots), abs(ID, 9), abs(X, 1), abs(Y, 1), syn()}}, {}, {}},
        // The dropped records are never looked at: the slots read back say where the finger is.
        {"an overflow in the middle of a drag",
         {{abs(ID, 5), abs(X, 100), abs(Y, 200), syn()}, {abs(X, 120), syn(SYN_DROPPED), abs(X, 130), syn(), abs(X, 150), syn()}},
         {"down 100,200 500", "down 140,200 500", "down 150,200 500"},
         {slotsOf({{5, 140, 200}})}},
        {"an overflow in the middle of a lift",
         {{abs(ID, 5), abs(X, 100), abs(Y, 200), syn()}, {syn(SYN_DROPPED), abs(ID, -1)}, {syn()}},
         {"down 100,200 500", "up 100,200 0"},
         {slotsOf({})}},
        {"a finger that came during an overflow takes the pointer",
         {{syn(SYN_DROPPED), abs(ID, 8), syn()}}, {"down 30,40 500"}, {slotsOf({{-1, 0, 0}, {8, 30, 40}})}},
    };
    // In the two-finger case, id 5 holds the pointer until its -1 arrives. Id 6 stays ignored even
    // when it is the only finger left, so its X of 320 gives nothing; id 7, which lands later, is
    // followed from 50,60.
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.reads, {}, TouchProtocol::MultiTouchB, c.snapshots), c.expected) << c.what;
}

// Single touch: ABS_X, ABS_Y and BTN_TOUCH; the touch's buttons are no keys.
TEST(InputDecoder, SingleTouchFollowsBtnTouch)
{
    // BTN_TOUCH comes before the coordinates in these reports, yet the first point is already
    // 10,20: the press has to wait for the sync. The drag also holds a bare sync, which must not
    // repeat the last point.
    struct Case {
        const char* what;
        std::vector<std::vector<InputRecord>> reads;
        std::vector<std::string> expected;
        std::vector<DeviceSnapshot> snapshots;
    } cases[] = {
        {"a tap", {{key(BTN_TOUCH, 1), key(BTN_TOOL_FINGER, 1), abs(ABS_X, 10), abs(ABS_Y, 20), syn()}, {key(BTN_TOUCH, 0), syn()}},
         {"down 10,20 500", "up 10,20 0"}, {}},
        {"a drag", {{key(BTN_TOUCH, 1), abs(ABS_X, 10), abs(ABS_Y, 20), syn()}, {abs(ABS_X, 15), syn()}, {syn()}, {key(BTN_TOUCH, 0), syn()}},
         {"down 10,20 500", "down 15,20 500", "up 15,20 0"}, {}},
        {"positions without a touch are no point", {{abs(ABS_X, 10), abs(ABS_Y, 20), syn()}}, {}, {}},
        {"an overflow in the middle of a drag",
         {{key(BTN_TOUCH, 1), abs(ABS_X, 10), abs(ABS_Y, 20), syn()}, {syn(SYN_DROPPED), abs(ABS_X, 40), syn()}},
         {"down 10,20 500", "down 50,60 500"}, {touchingAt(50, 60)}},
        {"an overflow in the middle of a lift",
         {{key(BTN_TOUCH, 1), abs(ABS_X, 10), abs(ABS_Y, 20), syn()}, {syn(SYN_DROPPED), key(BTN_TOUCH, 0), syn()}},
         {"down 10,20 500", "up 10,20 0"}, {DeviceSnapshot{}}},
    };
    // The fourth argument supplies the state read back: touchingAt(50, 60) moves the drag on to
    // 50,60 although the dropped record said 40, and the blank snapshot lifts at the last known
    // 10,20.
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.reads, {}, TouchProtocol::SingleTouch, c.snapshots), c.expected) << c.what;
}

// After an overflow no key press or release is lost, nor a type-A lift: the device's keys read back,
// and a type-A screen, which keeps no state to read, counts as lifted.
TEST(InputDecoder, AnOverflowLosesNoKeyAndNoLift)
{
    // The keys held when the state is read back. A was down before and is missing here, so it must
    // be released; B is here and was not down, so it must be pressed.
    DeviceSnapshot holdsB;
    holdsB.keysDown = {KEY_B};
    // The release and the press come from comparing the two sets of keys, not from the dropped
    // records. C comes after the sync that ends the stretch, so it is decoded normally and follows
    // them: 30 up, 48 down, 46 down.
    EXPECT_EQ(decode({{key(KEY_A, 1), syn()}, {syn(SYN_DROPPED), key(KEY_A, 0), key(KEY_B, 1), syn(), key(KEY_C, 1)}},
                     {}, TouchProtocol::None, {holdsB}),
              (std::vector<std::string>{"key 30 1", "key 30 0", "key 48 1", "key 46 1"}));
    // Nothing in the second read says that the finger left. The lift comes from the resync alone
    // and uses the last position, 5,6.
    EXPECT_EQ(decode({{abs(ABS_MT_POSITION_X, 5), abs(ABS_MT_POSITION_Y, 6), syn()}, {syn(SYN_DROPPED), syn()}}, {},
                     TouchProtocol::MultiTouchA, {DeviceSnapshot{}}),
              (std::vector<std::string>{"down 5,6 500", "up 5,6 0"}));
}
