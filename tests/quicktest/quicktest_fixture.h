// The quick test window on the headless screen with a list of scripted items, driven as the operator
// drives it: rows and buttons tapped, boxes answered with the keys, time through the harness clock.
// Every run of an item is recorded, and what the window prints is collected.
#pragma once

#include "gui_harness.h"
#include "screen_layout.h"
#include "standin_tools.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include "charset/charset.h"
#include "common/appids.h"
#include "lumo/keys.h"
#include "lumo/label.h"
#include "quicktest/quicktestbox.h"
#include "quicktest/quicktestwnd.h"
#include "widgets/qorsmoothgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quicktest {

using namespace testsupport::screen;

// An item of the script: its name (UTF-8; the item gets it in GBK), the codes its runs return in
// turn (the last one over and over), and whether it lets the run go on while it runs.
struct ItemScript {
    std::string name;
    std::vector<int> codes;
    bool autoRun = false;
    // Called inside execute, before the code is returned.
    std::function<void()> onRun = nullptr;
};

inline std::string gbk(const std::string& utf8)
{
    std::unique_ptr<char, decltype(&std::free)> text(utf82str(utf8.c_str(), CP_GBK), &std::free);
    return text.get();
}

class ScriptedItem : public TestItem {
public:
    ScriptedItem(int index, const ItemScript& script, std::vector<int>& runs, int& deletions)
        : TestItem(gbk(script.name).c_str(), script.autoRun), m_index(index), m_script(script), m_runs(runs),
          m_deletions(deletions)
    {
    }
    ~ScriptedItem() override { ++m_deletions; }

    int execute(Log* log) override
    {
        log->Message("run %d", m_index);
        m_runs.push_back(m_index);
        const size_t call = std::min(m_calls++, m_script.codes.size() - 1);
        if (m_script.onRun) m_script.onRun();
        return m_script.codes[call];
    }

private:
    int m_index;
    ItemScript m_script;
    std::vector<int>& m_runs;
    int& m_deletions;
    size_t m_calls = 0;
};

class QuickTestFixture : public ::testing::Test {
protected:
    // "关机" must never reach the machine's own poweroff.
    QuickTestFixture() { tools.add("poweroff", ""); }

    // The window over these items; `config` is the working directory's config.ini (null: none).
    void start(const std::vector<ItemScript>& scripts, const char* config = "[autorun]\nrunall=1\n")
    {
        if (config) work.write("config.ini", config);
        auto build = [this, scripts](TestList& list) {
            for (size_t i = 0; i < scripts.size(); ++i) {
                auto* item = new ScriptedItem(static_cast<int>(i), scripts[i], runs, deletions);
                items.push_back(item);
                list.add(item);
            }
        };
        open(build);
    }
    // The window with the program's own list (initTestItems over config.ini).
    void open(TestListBuilder build = nullptr)
    {
        wnd = new QuickTestWnd(std::move(build));
        captured([&] {
            wnd->create();
            wnd->showWindow(true);
        });
    }

    // Runs `action` and keeps what it printed.
    void captured(const std::function<void()>& action)
    {
        testsupport::StdoutCapture out;
        action();
        gui.settle();
        printed += out.finish();
    }
    void advance(int ms)
    {
        captured([&] { gui.advance(ms); });
    }
    void key(int vk)
    {
        captured([&] { gui.key(vk); });
    }
    void tap(Point p)
    {
        captured([&] { gui.tap(p.x, p.y); });
    }
    // The middle of a row of the list, on the screen.
    Point row(int index)
    {
        Rect cell;
        wnd->grid().getItemRect(index, cell);
        wnd->grid().clientToScreen(cell);
        return Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }
    void tapRow(int index) { tap(row(index)); }
    void tapNext() { tap(kNextButton); }
    void tapPowerOff() { tap(kPowerOffButton); }

    // The box on top of the screen; null when the window itself is on top.
    QuickTestBox* box() { return dynamic_cast<QuickTestBox*>(gui.app().getTopWnd()); }
    std::string boxText()
    {
        QuickTestBox* top = box();
        return top ? top->text() : "";
    }
    // Answers the box on top: "是" (from "否", which has the focus in a question) or "否".
    void answer(bool yes)
    {
        if (yes) key(VK_Left);
        key(VK_Select);
    }
    // The test-finished message as the autorun channel queues it for a datagram "3@<number>".
    void postFinished(int number = 0)
    {
        LUMOMessage msg;
        msg.target = gui.app().getWndById(WND_ID_MAIN);
        msg.id = MSG_AUTORUN;
        msg.param1 = REPORT_NUMBER;
        msg.param2 = number;
        gui.app().addMsg(msg);
        gui.settle();
    }

    // Starts again with a new window (the old one is destroyed; the runtime deletes it).
    void restart(const std::vector<ItemScript>& scripts, const char* config = "[autorun]\nrunall=1\n")
    {
        while (QuickTestBox* left = box()) left->destroy();
        if (wnd) wnd->destroy();
        gui.settle();
        items.clear();
        runs.clear();
        printed.clear();
        start(scripts, config);
    }

    // How many pixels of `color` lie in `area` of the screen.
    int pixelsOf(const Rect& area, Color color) { return testsupport::colourCount(gui.frame(), area, color); }
    // The colour of the status label's or the verdict's text: green, red or white, whichever shows.
    Color textColour(const Label& label)
    {
        Rect area = label.windowRect();
        for (Color c : {kGreen, kRed, kWhite})
            if (pixelsOf(area, c) > 20) return c;
        return 0;
    }

    // The colour of row `index`'s name on the screen: green, red or dark grey; 0 for none of them.
    Color rowColour(int index)
    {
        Rect cell;
        wnd->grid().getItemRect(index, cell);
        wnd->grid().clientToScreen(cell);
        for (Color c : {kGreen, kRed, kDarkGrey})
            if (pixelsOf(cell, c) > 10) return c;
        return 0;
    }
    // The last result that the record "results.jsonl" has for `key`: "passed", "failed", or "".
    std::string recorded(const std::string& key)
    {
        std::string last;
        const std::string keyField = "\"key\":\"" + key + "\"";
        std::istringstream lines(work.read("results.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("{\"event\":\"result\"", 0) != 0 || line.find(keyField) == std::string::npos) continue;
            last = line.find("\"result\":\"passed\"") != std::string::npos ? "passed" : "failed";
        }
        return last;
    }

    std::string status() { return wnd->statusLabel().getText(); }
    std::string verdict() { return wnd->verdictLabel().getText(); }
    int result(int index) { return wnd->item(index).getResult(); }
    // No timer is left: an idle quick test does not wake the loop.
    bool noTimers() { return gui.rt().msgLoop().msUntilNextTimer() < 0; }

    testsupport::TempDir work;
    testsupport::ScopedCwd cwd{work.path()};
    testsupport::StandinTools tools;
    // Before the harness: the items record into them until the runtime deletes the window.
    std::vector<int> runs;  // item indexes in the order they ran
    int deletions = 0;
    testsupport::GuiHarness<> gui;
    QuickTestWnd* wnd = nullptr;
    std::vector<ScriptedItem*> items;  // the window's; valid while it lives
    std::string printed;
};

}  // namespace quicktest
