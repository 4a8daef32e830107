/*
 * Keeps the slots in one realloc'd block that push_back enlarges when full and erase closes up by
 * shifting. What the slots point to is never freed here; it stays the caller's.
 */
#include "lumo/dynarray.h"

#include "platform/check.h"

#include <cstdlib>
#include <cstring>

static const char s_checkSource[] = "dynarray";

DynArray::DynArray(int grow) : m_grow(grow > 0 ? grow : 1) {}

DynArray::~DynArray() { std::free(m_items); }

void DynArray::push_back(void* item)
{
    if (m_size == m_capacity) {
        const int capacity = m_capacity + m_grow;
        void** items = static_cast<void**>(std::realloc(m_items, sizeof(void*) * static_cast<size_t>(capacity)));
        // Out of memory: as a growing std::vector would, the program stops.
        KIOSKER_CHECK(items != nullptr);
        m_items = items;
        m_capacity = capacity;
    }
    m_items[m_size++] = item;
}

void* DynArray::operator[](int index) const
{
    KIOSKER_CHECK(index >= 0 && index < size());
    return m_items[index];
}

int DynArray::erase(int index)
{
    if (index < 0 || index >= size()) return -1;
    // The ranges overlap, hence memmove: erasing index 1 of 5 shifts three slots, erasing the last
    // shifts none.
    std::memmove(m_items + index, m_items + index + 1, sizeof(void*) * static_cast<size_t>(m_size - index - 1));
    --m_size;
    return 0;
}
