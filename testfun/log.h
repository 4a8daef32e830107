// What every factory test is made of: the log sink it writes its progress to, and the test item
// that the quick test shows, runs and judges.
#pragma once

#include "charset/utf8fromgbk.h"

// A sink for a test's progress lines. Each Message() is one line: a printf-style format and its
// arguments, in GBK or ASCII. Text from outside (a file, a command's output) goes through "%s",
// never as the format. Sinks are owned by their creators and never deleted through a Log pointer.
class Log {
public:
    virtual void Message(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

protected:
    Log() = default;
    ~Log() = default;
};

// What execute() tells the run control.
enum TestCode : int {
    TEST_PASSED = 0,  // stored as result 0
    TEST_FAILED = 1,  // stored as result 1
    TEST_ASK = 2,     // the operator decides: result 0 on yes, 1 on no
    TEST_STARTED = 4, // goes on by itself; the run control is free at once
    TEST_PENDING = -1 // reports its end later with the test-finished message, having set its result
};

// Results of an item.
enum TestResult : int {
    RESULT_UNTESTED = -1,  // so is any value other than 0 and 1
    RESULT_PASS = 0,
    RESULT_FAIL = 1,
};

class TestItem {
public:
    // `name` is the display name in GBK, non-empty; it is kept converted to UTF-8.
    TestItem(const char* name, bool autoRun);
    virtual ~TestItem() = default;
    TestItem(const TestItem&) = delete;
    TestItem& operator=(const TestItem&) = delete;

    // The display name in UTF-8.
    virtual const char* getName() const;
    virtual int getResult() const;
    virtual void setResult(int result);
    // Auto-run items let the run go on at once when execute() returns a code other than 0, 1 or 2.
    virtual bool isAutoRun() const;
    // Runs the test on the GUI thread, writing its progress to `log`. One of TestCode.
    virtual int execute(Log* log) = 0;
    virtual void setTested(bool tested);
    virtual bool getTested() const;

private:
    int m_result = RESULT_UNTESTED;
    Utf8FromGbk m_name;
    bool m_autoRun;
    bool m_tested = false;
};
