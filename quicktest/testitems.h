// The list of test items of one quick test run, built from the section "function" of "config.ini",
// and the demonstration item that every run starts with.
#pragma once

#include "lumo/dynarray.h"
#include "testfun/log.h"

// Appends the items of one run to `items`: five demonstration items, then every test that
// [function] enables, in the order of the table of test classes. Without "config.ini": none, and
// "[Error] open config.ini fails." on standard output.
void initTestItems(TDynArray<TestItem*>& items);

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
