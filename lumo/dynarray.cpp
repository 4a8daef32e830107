#include "lumo/dynarray.h"

#include "platform/check.h"

static const char s_checkSource[] = "dynarray";

DynArray::DynArray(int grow) : m_grow(grow > 0 ? grow : 1) {}

void DynArray::push_back(void* item)
{
    // reserve() allocates exactly what is asked, so the array grows by the step, never doubling.
    if (m_items.size() == m_items.capacity()) m_items.reserve(m_items.capacity() + m_grow);
    m_items.push_back(item);
}

void* DynArray::operator[](int index) const
{
    KIOSKER_CHECK(index >= 0 && index < size());
    return m_items[index];
}

int DynArray::erase(int index)
{
    if (index < 0 || index >= size()) return -1;
    m_items.erase(m_items.begin() + index);
    return 0;
}
