/*
 * Holds the state that the factory tests share: the converted name, the last result and the tested
 * mark, with plain accessors around them.
 */
#include "testfun/log.h"

#include "charset/charset.h"
#include "platform/check.h"

#include <cstdlib>
#include <cstring>

static const char s_checkSource[] = "testfun/log";

TestItem::TestItem(const char* name, bool autoRun) : m_autoRun(autoRun)
{
    KIOSKER_CHECK(name && strlen(name));
    int length = static_cast<int>(std::strlen(name));
    // str2utf8 allocates with malloc, hence free() in the destructor. A null result is kept, and
    // getName() then gives an empty string.
    m_name = str2utf8(name, &length, CP_GBK);
}

TestItem::~TestItem() { std::free(m_name); }

const char* TestItem::getName() const { return m_name ? m_name : ""; }
int TestItem::getResult() const { return m_result; }
void TestItem::setResult(int result) { m_result = result; }
bool TestItem::isAutoRun() const { return m_autoRun; }
void TestItem::setTested(bool tested) { m_tested = tested; }
bool TestItem::getTested() const { return m_tested; }
