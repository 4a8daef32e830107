// A random operator on the simulated board: taps anywhere but "关机", keys, the mouse plugged in and
// pulled out, faults set and mended, questions closed with Escape, for a few hundred actions drawn
// from a fixed seed; then a clean finish (faults mended, every row chosen and answered) that must
// reach "全部测试通过！". Throughout, every whole line of the results record is a JSON object, each
// row shown on the screen has the colour of its item's last result line, and the station never sits
// still without saying why (a box, a test's own screen, a verdict, or a status line in red or yellow).
//
// KIOSKER_OPERATOR_SEED and KIOSKER_OPERATOR_ACTIONS choose another seed and length (scripts/soak
// runs many); an odd seed runs with runall=0, an even one with runall=1.
#include "sim_board_fixture.h"

#include <array>
#include <map>
#include <random>
#include <sstream>

namespace {

using namespace simtest;

// The board's list: 13 items of which 7 are in view, and the scrollbar's thumb (166 of the strip's
// 310 pixels from y 70) moved by offset * 144 / 252.
constexpr int kItems = 13;
constexpr int kMaxOffset = kItems * kRowHeight - (kListBottom - kListTop);
constexpr int kStripTop = 70, kStripBottom = 380, kThumbTravel = 144;
const Rect kPowerOff(640, 410, 780, 470);  // the button, and a margin around it

const std::array<const char*, kItems> kKeys = {
    "test_mouse",  "test_nandflash", "test_USBDisk", "test_wifi",   "test_calts",  "test_ethernet", "test_camera",
    "test_lcd",    "test_audio",     "test_motor",   "test_sensor", "test_charge", "test_keypress",
};
constexpr int kKeyTestRow = 12;

const char* const kFourKeys = "key KEY_MENU\nwait 200\nkey KEY_BACK\nwait 200\nkey KEY_VOLUMEUP\nwait 200\nkey KEY_VOLUMEDOWN\n";

int envNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// The list's scroll offset as `shot` shows it, from the thumb and the frame of an odd row; -1 when
// the list is covered or the shot does not tell.
int listOffset(const Bitmap& shot)
{
    if (shot.pixel(300, 10) != kBlue) return -1;  // a test's own screen covers the window
    int thumbTop = -1;
    for (int y = kStripTop; y < kStripBottom && thumbTop < 0; ++y)
        if (shot.pixel(315, y) == kThumb) thumbTop = y;
    // A box covers the strip from y 155: a thumb seen first below that may be cut.
    if (thumbTop < 0 || (boxUp(shot) && thumbTop >= 150)) return -1;
    const int estimate = (thumbTop - kStripTop) * kMaxOffset / kThumbTravel;
    // An odd row (not the selected one) is filled from one pixel under its white top frame line;
    // a row cut by the top of the list starts at kListTop without its frame.
    for (int y = kListTop + 1; y + 30 < kListBottom; ++y) {
        if (shot.pixel(13, y - 1) != kWhite || shot.pixel(13, y) != kOddRow || shot.pixel(13, y + 30) != kOddRow) continue;
        const int top = y - 1;
        int best = -1;
        for (int odd = 1; odd < kItems; odd += 2) {
            const int offset = kListTop + odd * kRowHeight - top;
            if (offset >= 0 && offset <= kMaxOffset && std::abs(offset - estimate) <= 4) best = offset;
        }
        return best;
    }
    return -1;
}

int rowTop(int index, int offset) { return kListTop + index * kRowHeight - offset; }
bool rowInView(int index, int offset)
{
    return rowTop(index, offset) >= kListTop && rowTop(index, offset) + kRowHeight <= kListBottom;
}

// The colour of the name in row `index`: green, red or dark grey; 0 when none shows.
Color nameColour(const Bitmap& shot, int index, int offset)
{
    const int top = rowTop(index, offset);
    const Rect text(15, top + 3, 220, top + kRowHeight - 3);
    for (Color c : {kGreen, kRed, kDarkGrey})
        if (colourCount(shot, text, c) > 15) return c;
    return 0;
}

// The row whose fill is the selected one's; -1 for none in view.
int selectedRow(const Bitmap& shot, int offset)
{
    for (int i = 0; i < kItems; ++i)
        if (rowInView(i, offset) && shot.pixel(13, rowTop(i, offset) + kRowHeight / 2) == kLightGrey) return i;
    return -1;
}

bool statusIs(const Bitmap& shot, Color color) { return colourCount(shot, kStatus, color) > 20; }

// Why a still screen is still: a box waits for the operator, a test shows its own screen (the
// calibration, the LCD's bands), the verdict is up, or the status line says failed or not judged.
bool saysWhy(const Bitmap& shot)
{
    return boxUp(shot) || shot.pixel(300, 10) != kBlue || verdictIs(shot, kGreen) || verdictIs(shot, kRed) ||
           statusIs(shot, kRed) || statusIs(shot, kYellow);
}

struct Record {
    std::map<std::string, std::string> last;  // key: "passed" or "failed"
    std::string broken;                       // the first line that is not a whole JSON object
};

// The whole lines of the results record (the one being written may lack its end).
Record readRecord(const std::string& text)
{
    Record record;
    std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || line.front() != '{' || line.back() != '}') {
            if (record.broken.empty()) record.broken = line;
            continue;
        }
        if (line.rfind("{\"event\":\"result\"", 0) != 0) continue;
        const size_t key = line.find("\"key\":\"");
        const size_t end = line.find('"', key + 7);
        record.last[line.substr(key + 7, end - key - 7)] =
            line.find("\"result\":\"passed\"") != std::string::npos ? "passed" : "failed";
    }
    return record;
}

Color expectedColour(const Record& record, int index)
{
    auto it = record.last.find(kKeys[index]);
    if (it == record.last.end()) return kDarkGrey;
    return it->second == "passed" ? kGreen : kRed;
}

class SimOperator : public SimBoard {
protected:
    std::string record() { return work.read("board/root/data/quicktest-results.jsonl"); }

    // One look at the station: the record's lines whole, the rows in view the colour of their last
    // result line. A settlement between the record's reading and the snapshot shows as a changed
    // record; that look proves nothing and is not counted.
    std::unique_ptr<Bitmap> look()
    {
        const std::string before = record();
        std::unique_ptr<Bitmap> shot = snapshot();
        if (!shot) {
            ADD_FAILURE() << "no snapshot after " << trail();
            return nullptr;
        }
        if (record() != before) return shot;
        const Record seen = readRecord(before);
        EXPECT_EQ(seen.broken, "") << "a line that is not whole, after " << trail();
        const int offset = listOffset(*shot);
        if (offset < 0) return shot;
        ++rowChecks;
        for (int i = 0; i < kItems; ++i) {
            if (!rowInView(i, offset)) continue;
            const Color shown = nameColour(*shot, i, offset);
            EXPECT_EQ(shown, expectedColour(seen, i)) << kKeys[i] << " at offset " << offset << ", after " << trail();
            if (shown != expectedColour(seen, i)) keepShot("row-disagrees");
        }
        return shot;
    }

    // Two looks 1.5 s apart: when nothing changed, the screen must say why.
    void checkNotStuck()
    {
        std::unique_ptr<Bitmap> first = look();
        const std::string before = record();
        std::this_thread::sleep_for(1500ms);
        std::unique_ptr<Bitmap> second = look();
        if (!first || !second || record() != before) return;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 800; ++x)
                if (first->pixel(x, y) != second->pixel(x, y)) return;
        ++stillChecks;
        EXPECT_TRUE(saysWhy(*second)) << "the station sits still without saying why, after " << trail();
        if (!saysWhy(*second)) keepShot("sits-still");
    }

    void keepShot(const std::string& name)
    {
        if (const char* keep = std::getenv("KIOSKER_KEEP_SNAPSHOTS"))
            fs::copy_file(work.file("shot.png"), fs::path(keep) / ("operator-" + name + ".png"),
                          fs::copy_options::overwrite_existing);
    }

    // The last actions, for a failure's message.
    std::string trail() const
    {
        std::string text;
        const size_t from = actions.size() > 8 ? actions.size() - 8 : 0;
        for (size_t i = from; i < actions.size(); ++i) text += "\n  " + std::to_string(i) + ": " + actions[i];
        return text;
    }

    void act(const std::string& what, const std::string& commands)
    {
        note(what);
        send(commands);
    }
    void note(const std::string& what)
    {
        actions.push_back(what);
        if (!trace) return;
        std::printf("[operator] %.1f s %zu: %s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), actions.size() - 1,
                    what.c_str());
        std::fflush(stdout);
    }

    // One action of the random operator.
    void randomAction(std::mt19937& random)
    {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int kind = pick(100);
        if (kind < 40) {
            // Where an operator's finger lands: the boxes' buttons, the rows, "下一项", anywhere.
            static const Point kSpots[] = {{kYesX, kButtonY}, {kNoX, kButtonY}, {kOkX, kButtonY}, kNextButton};
            Point p;
            const int where = pick(10);
            if (where < 4) {
                p = kSpots[pick(4)];
            } else if (where < 8) {
                p = Point{40 + pick(240), kListTop + pick(kListBottom - kListTop)};
            } else {
                do p = Point{pick(800), pick(480)};
                while (kPowerOff.ptInRect(p.x, p.y));
            }
            act("tap " + std::to_string(p.x) + " " + std::to_string(p.y),
                "tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n");
        } else if (kind < 60) {
            static const char* const kNames[] = {"KEY_MENU", "KEY_BACK", "KEY_VOLUMEUP", "KEY_VOLUMEDOWN", "KEY_ESC",
                                                 "KEY_ESC", "KEY_ENTER", "KEY_UP", "KEY_DOWN", "KEY_LEFT", "KEY_RIGHT",
                                                 "KEY_A"};
            const std::string name = kNames[pick(static_cast<int>(std::size(kNames)))];
            act("key " + name, "key " + name + "\n");
        } else if (kind < 66) {
            act("the four keys", kFourKeys);
        } else if (kind < 71) {
            act("the calibration's five targets", kFiveTargets);
        } else if (kind < 79) {
            mousePlugged = !mousePlugged;
            act(mousePlugged ? "plug mouse" : "unplug mouse", mousePlugged ? "plug mouse\n" : "unplug mouse\n");
        } else if (kind < 89) {
            const std::vector<simboard::FaultInfo>& faults = simboard::faultTable();
            const std::string name = faults[static_cast<size_t>(pick(static_cast<int>(faults.size())))].name;
            const std::string what = (pick(2) ? "fault " : "mend ") + name;
            act(what, what + "\n");
        } else {
            const int ms = 200 + pick(1800);
            note("wait " + std::to_string(ms));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }

    // Everything mended and the mouse in: the operator goes on until every item has passed. False
    // after the time limit.
    bool finishCleanly()
    {
        act("clean finish: mend all, plug mouse", "mend all\nplug mouse\n");
        const auto deadline = std::chrono::steady_clock::now() + 240s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::unique_ptr<Bitmap> shot = look();
            if (!shot) return false;
            const Record seen = readRecord(record());
            bool allPassed = seen.last.size() == kItems;
            for (const auto& [key, result] : seen.last) allPassed = allPassed && result == "passed";
            if (allPassed && verdictIs(*shot, kGreen)) return true;

            if (boxUp(*shot)) {
                // A question: "是"; a notice: its one button.
                act("clean finish: yes", "tap " + std::to_string(kYesX) + " " + std::to_string(kButtonY) + "\nwait 400\n");
                if (std::unique_ptr<Bitmap> again = snapshot(); again && boxUp(*again))
                    act("clean finish: ok", "tap " + std::to_string(kOkX) + " " + std::to_string(kButtonY) + "\n");
                std::this_thread::sleep_for(400ms);
                continue;
            }
            if (shot->pixel(300, 10) != kBlue) {
                // The calibration's targets want their touches, from the one its cross is on; its
                // drawing and the LCD's bands end by themselves.
                if (shot->pixel(700, 300) == kCalibrationGrey) calibrate(*shot);
                std::this_thread::sleep_for(1000ms);
                continue;
            }
            const int offset = listOffset(*shot);
            if (offset < 0) {
                std::this_thread::sleep_for(300ms);
                continue;
            }
            if (statusIs(*shot, kWhite)) {
                // A test runs; the key test wants its keys.
                if (selectedRow(*shot, offset) == kKeyTestRow) act("clean finish: the four keys", kFourKeys);
                std::this_thread::sleep_for(1000ms);
                continue;
            }
            // Idle: the first item that has not passed, chosen on the list, dragged into view first.
            int target = 0;
            while (target < kItems && expectedColour(seen, target) == kGreen) ++target;
            if (target == kItems) {
                std::this_thread::sleep_for(300ms);
                continue;
            }
            if (rowInView(target, offset)) {
                act(std::string("clean finish: choose ") + kKeys[target],
                    "tap 150 " + std::to_string(rowTop(target, offset) + kRowHeight / 2) + "\n");
            } else {
                const int from = rowTop(target, offset) < kListTop ? 120 : 330;
                const int to = from == 120 ? 330 : 120;
                std::string drag = "touch 150 " + std::to_string(from) + "\n";
                for (int step = 1; step <= 10; ++step)
                    drag += "wait 40\ntouch 150 " + std::to_string(from + (to - from) * step / 10) + "\n";
                act("clean finish: drag the list", drag + "wait 1500\nlift\n");
                std::this_thread::sleep_for(1500ms);
            }
            std::this_thread::sleep_for(800ms);
        }
        return false;
    }

    // Touches the calibration's targets from the one whose cross is up to the last, and waits for them.
    void calibrate(const Bitmap& shot)
    {
        // The cross's arms, left and above its centre: the mouse's arrow may lie on the centre.
        auto crossAt = [&](const Point& p) {
            return shot.pixel(p.x - 5, p.y) == kWhite || shot.pixel(p.x, p.y - 5) == kWhite;
        };
        int first = 0;
        while (first < 5 && !crossAt(kCalibrationTargets[first])) ++first;
        if (first == 5) return;
        std::string taps;
        for (int i = first; i < 5; ++i) {
            const Point& target = kCalibrationTargets[i];
            taps += "tap " + std::to_string(target.x) + " " + std::to_string(target.y) + "\nwait 300\n";
        }
        act("calibrate from target " + std::to_string(first + 1), taps + "echo calibrated " + std::to_string(actions.size()) + "\n");
        waitFor("[board] echo calibrated " + std::to_string(actions.size() - 1), 20s);
    }

    const bool trace = std::getenv("KIOSKER_OPERATOR_TRACE") != nullptr;
    const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    std::vector<std::string> actions;
    bool mousePlugged = false;
    int rowChecks = 0;
    int stillChecks = 0;
};

TEST_F(SimOperator, ARandomOperatorCannotBreakTheRunAndACleanFinishPassesEverything)
{
    const int seed = envNumber("KIOSKER_OPERATOR_SEED", 1);
    const int count = envNumber("KIOSKER_OPERATOR_ACTIONS", 150);
    configure("runall", seed % 2 ? "0" : "1");
    start();
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int i = 0; i < count && !HasFailure(); ++i) {
        randomAction(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
        if (i % 15 == 14)
            checkNotStuck();
        else
            look();
    }
    ASSERT_FALSE(HasFailure()) << kiosker->output().substr(kiosker->output().size() > 4000 ? kiosker->output().size() - 4000 : 0);
    EXPECT_TRUE(finishCleanly()) << "no all-passed verdict after the clean finish, after " << trail();
    checkNotStuck();
    EXPECT_TRUE(kiosker->running());
    EXPECT_EQ(kiosker->output().find("Sanitizer"), std::string::npos);
    const std::string results = record();
    std::printf("[operator] seed %d, runall=%d: %zu actions, %zu item runs, %zu results (%zu failed, %zu by the "
                "operator), %d row checks, %d still checks\n",
                seed, seed % 2 ? 0 : 1, actions.size(), countOf(kiosker->output(), "auto run "),
                countOf(results, "\"event\":\"result\""), countOf(results, "\"result\":\"failed\""),
                countOf(results, "\"operator\":true"), rowChecks, stillChecks);
}

}  // namespace
