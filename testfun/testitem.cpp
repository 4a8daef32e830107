/*
 * Keeps what the test items have in common: a name that must not be empty, a fixed auto-run flag,
 * and a result and tested mark set independently.
 */
#include "testfun/log.h"

#include "platform/check.h"

#include <cstring>

static const char s_checkSource[] = "testfun/log";

TestItem::TestItem(const char* name, bool autoRun) : m_name(name), m_autoRun(autoRun)
{
    KIOSKER_CHECK(name && strlen(name));
}

const char* TestItem::getName() const { return m_name.c_str(); }
int TestItem::getResult() const { return m_result; }
void TestItem::setResult(int result) { m_result = result; }
bool TestItem::isAutoRun() const { return m_autoRun; }
void TestItem::setTested(bool tested) { m_tested = tested; }
bool TestItem::getTested() const { return m_tested; }
