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
    if (action.kind == InputAction::KEY)
        return "key " + std::to_string(action.key.code) + " " + std::to_string(action.key.value);
    const PointInput& p = action.point;
    return std::string(p.fromMouse ? "mouse " : "") + (p.down ? "down " : "up ") + std::to_string(p.x) + "," +
           std::to_string(p.y) + " " + std::to_string(p.pressure);
}

// Decodes reads (each a list of records) one after the other with one state.
std::vector<std::string> decode(std::vector<std::vector<InputRecord>> reads, PointerState state = {})
{
    if (!state.screenWidth) state.screenWidth = 800, state.screenHeight = 480;
    std::vector<std::string> seen;
    for (const auto& read : reads) {
        std::vector<InputAction> actions;
        decodeInput(read.data(), read.size(), state, actions);
        for (const InputAction& action : actions) seen.push_back(describe(action));
    }
    return seen;
}

}  // namespace

TEST(InputRecords, WholeRecordsInTheKernelsOwnLayout)
{
    std::string bytes = bytesOf({key(KEY_A, 1), abs(ABS_MT_POSITION_X, -7)});
    ASSERT_EQ(bytes.size(), 2 * sizeof(struct input_event));
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    InputRecord second = recordAt(raw, 1);
    EXPECT_EQ(second.type, EV_ABS);
    EXPECT_EQ(second.code, ABS_MT_POSITION_X);
    EXPECT_EQ(second.value, -7);
    // The kernel's structure, as the C library declares it: the fields after the time.
    struct input_event ev;
    std::memcpy(&ev, raw, sizeof ev);
    EXPECT_EQ(ev.type, EV_KEY);
    EXPECT_EQ(ev.code, KEY_A);
    EXPECT_EQ(ev.value, 1);
    // A read that ends inside a record: the part does not count.
    EXPECT_EQ(wholeRecords(bytes.size() + sizeof(struct input_event) / 2), 2u);
    EXPECT_EQ(wholeRecords(sizeof(struct input_event) - 1), 0u);
}

TEST(InputDecoder, RecordsBecomeKeysAndPoints)
{
    const int X = ABS_MT_POSITION_X, Y = ABS_MT_POSITION_Y, MAJOR = ABS_MT_TOUCH_MAJOR;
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
    for (const Case& c : cases) EXPECT_EQ(decode(c.reads, c.state), c.expected) << c.what;
}
