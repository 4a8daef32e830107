// A growable array of void* that grows by a fixed step, and its typed front TDynArray<T> for
// pointers and small integers (test lists, log lines, selection sets).
#pragma once

#include <cstdint>
#include <type_traits>

class DynArray {
public:
    // `grow` slots are added whenever the array is full; a step below 1 counts as 1.
    explicit DynArray(int grow);
    ~DynArray();
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;

    void push_back(void* item);
    // The index must lie in 0 .. size() - 1; anything else stops the program as a programming error.
    void* operator[](int index) const;
    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    // Removes one item, keeping the order of the rest: 0, or -1 when the index is out of range.
    int erase(int index);
    // Forgets the items; the storage stays for reuse.
    void clear() { m_size = 0; }

private:
    int m_grow;
    // Grown with realloc, by the step: a long array is moved by the allocator's page mapping, not
    // copied slot by slot at every step, and holds no more slack than the step.
    void** m_items = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};

// Stores each T in one void* slot, so T must be a pointer or an integer that fits in one.
template <class T>
class TDynArray : public DynArray {
    static_assert((std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>) ||
                      (std::is_integral_v<T> && sizeof(T) <= sizeof(void*)),
                  "TDynArray holds object pointers or integers no wider than a pointer");

public:
    explicit TDynArray(int grow = 4) : DynArray(grow) {}

    void push_back(T item) { DynArray::push_back(toSlot(item)); }
    T operator[](int index) const { return fromSlot(DynArray::operator[](index)); }

private:
    static void* toSlot(T item)
    {
        if constexpr (std::is_pointer_v<T>)
            return const_cast<void*>(static_cast<const volatile void*>(item));
        else if constexpr (std::is_signed_v<T>)
            return reinterpret_cast<void*>(static_cast<intptr_t>(item));
        else
            return reinterpret_cast<void*>(static_cast<uintptr_t>(item));
    }
    static T fromSlot(void* slot)
    {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<T>(slot);
        else if constexpr (std::is_signed_v<T>)
            return static_cast<T>(reinterpret_cast<intptr_t>(slot));
        else
            return static_cast<T>(reinterpret_cast<uintptr_t>(slot));
    }
};
