#include "quicktest/testlist.h"

TestList::~TestList()
{
    for (int i = 0; i < m_items.size(); ++i) delete m_items[i];
    m_items.clear();
}

void TestList::add(TestItem* item, const std::string& key)
{
    m_items.push_back(item);
    m_keys.push_back(key.empty() ? "item" + std::to_string(m_items.size()) : key);
}

int TestList::indexOf(const TestItem* item) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item) return i;
    return -1;
}
