// The quick test's results record: when the section "report" of "config.ini" names a file (key
// "path"), every run appends one JSON object per line to it, for the factory line's own tools
// (scripts/results-summary, the README's "The results record"): the run's start with the device
// and its items, each result, the verdict when it is shown, and the power-off.
//
// A line is written whole with one write and flushed to storage before the quick test goes on, so
// a power cut loses at most the line being written; a line that a cut left unfinished at the end of
// the file is ended by the next run before it appends. A file that cannot be opened or written is
// reported once on standard output, and the run goes on without its record; so is a path that is a
// symbolic link or anything but a regular file. The key "copy_dir" copies each run's lines off the
// device (quicktest/recordcopy.h). Without the section nothing is written and nothing is printed.
#pragma once

#include "quicktest/appendfile.h"
#include "quicktest/itemlog.h"
#include "quicktest/recordcopy.h"

#include <ctime>
#include <string>
#include <vector>

class JsonObject;
class TestList;

class RunRecorder {
public:
    // The run starts now, with the list's items: its first line (the items and their keys) is
    // written by recordStart(). The items' lines go on to `screen` through log().
    void startRun(const TestList& list, Log& screen);
    // Opens the file that config.ini names, if any, and writes the run's first line, once: the run
    // control asks for it once the first picture is on the screen, so that the screen does not wait
    // for the record's flushes to storage, before the first item runs, and when its window goes
    // before that. Every other line of the run (write()) writes it first if it is still to come.
    void recordStart();

    // The sink for the item that runs: the screen's, keeping the item's last lines.
    Log* log() { return &m_log; }

    // Item `index` starts to run.
    void itemStarted(int index);
    // Item `index` has its result (RESULT_PASS or RESULT_FAIL), from the test itself or from the
    // operator's answer: a line for its last attempt. Whether a result is news is the run
    // control's to say.
    void itemResult(int index, int result, bool byOperator);
    // The verdict label shows "全部测试通过！" (true) or "测试失败!"; recorded when it changes.
    void verdictShown(bool allPassed);
    // The run has stopped, its verdict shown: what it recorded since it last stopped goes to the copy.
    void runStopped()
    {
        recordStart();
        m_copy.copy();
    }
    // "关机" was pressed; the line is on storage when this returns, before "poweroff" runs, and so
    // is the copy of the run.
    void poweringOff();

private:
    struct ItemRecord {
        std::string key;
        std::string name;
        int attempts = 0;
        std::string started;
    };

    // Writes `line` and a line break with one write and flushes it; on a failure, says so and
    // records nothing more in the file. The copy takes every line.
    void write(const JsonObject& line);
    // The line's first fields: the event and the run it belongs to.
    JsonObject event(const char* name) const;

    // The run's first line is still to be written; the screen that the copy reports to, the start.
    bool m_startPending = false;
    Log* m_startScreen = nullptr;
    std::string m_startTime;
    ItemLog m_log;
    AppendFile m_file;
    std::string m_path;  // the file, for the messages
    RecordCopy m_copy;
    bool m_recording = false;  // config.ini asks for a record or a copy
    std::string m_runId;
    std::vector<ItemRecord> m_items;
    int m_lastStarted = -1;  // whose lines m_log keeps
    int m_verdict = -1;      // the last verdict recorded: 1 all passed, 0 failed, -1 none yet
};

// "2024-05-17T08:30:05.123Z": a wall-clock time in UTC, to the millisecond.
std::string utcTime(const timespec& time);
