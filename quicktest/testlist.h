// One run's test items, in the order of the run, each with the key that names it in the results
// record: the key of [function] that enables it ("test_nandflash"), "demo1" to "demo5" for the
// demonstration items, or "item<position from 1>" for an item added without one.
#pragma once

#include "lumo/dynarray.h"
#include "testfun/log.h"

#include <functional>
#include <string>
#include <vector>

class TestList {
public:
    TestList() = default;
    // Deletes the items.
    ~TestList();
    TestList(const TestList&) = delete;
    TestList& operator=(const TestList&) = delete;

    // Appends `item`, which the list owns from now on, with its record key (empty: "item<n>").
    void add(TestItem* item, const std::string& key = "");

    int size() const { return m_items.size(); }
    TestItem& item(int index) const { return *m_items[index]; }
    const std::string& key(int index) const { return m_keys[static_cast<size_t>(index)]; }
    bool isIndex(int index) const { return index >= 0 && index < size(); }
    // The position of `item` in the list; -1 when it is none of the list's.
    int indexOf(const TestItem* item) const;

private:
    TDynArray<TestItem*> m_items{4};
    std::vector<std::string> m_keys;
};

// Fills the empty list of one run. The program's is initTestItems (config.ini's [function]).
using TestListBuilder = std::function<void(TestList& list)>;
