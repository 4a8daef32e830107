// The list of test items of one quick test run, built from the section "function" of "config.ini",
// and the demonstration item that every run starts with.
#pragma once

#include "quicktest/testlist.h"
#include "testfun/log.h"

#include <cstddef>

// Appends the items of one run to `list`: five demonstration items ("demo1" to "demo5"), then every
// test that [function] enables, in the order of the table of test classes, each under its key.
// The demonstration items (one of which always fails) are left out when "demo_items" of [autorun]
// holds 0; without the key, or empty, they are there. Without "config.ini": none, and
// "[Error] open config.ini fails." on standard output.
void initTestItems(TestList& list);

// A test that judges nothing: its outcome is preset. The n-th demonstration item of the process
// (from 0) returns n % 3: passed, failed, ask the operator.
class demoTestItem : public TestItem {
public:
    explicit demoTestItem(const char* name);
    int execute(Log* log) override;

    // Starts the count of demonstration items again (for tests).
    static void resetCounter();

private:
    int m_outcome;
};

// One row of the table of test classes: the key of [function] that enables the test, its display
// name, and how to make it.
struct TestClassRow {
    const char* key;
    const char* name;  // GBK
    // Null: a test this build does not have yet; the row is skipped.
    TestItem* (*make)(const char* name);
};

struct TestClassTable {
    const TestClassRow* rows;
    size_t count;
};

// The program's table, in the order of the run.
TestClassTable testClassTable();

// initTestItems over the given table.
void initTestItems(TestList& list, TestClassTable table);
