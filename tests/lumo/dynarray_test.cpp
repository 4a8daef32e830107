/*
 * Checks the growable array from outside: how its capacity rises, what erase returns and leaves
 * behind, that pointers and wide integers come back unchanged, and that a bad index ends the
 * process.
 */
#include "lumo/dynarray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class T>
std::vector<T> itemsOf(const TDynArray<T>& array)
{
    std::vector<T> items;
    for (int i = 0; i < array.size(); ++i) items.push_back(array[i]);
    return items;
}

TEST(DynArray, GrowsByItsStep)
{
    DynArray array(3);
    std::vector<int> capacities;
    int slots[7];
    for (int& slot : slots) {
        array.push_back(&slot);
        capacities.push_back(array.capacity());
    }
    // The step is added, not doubled: the fourth push finds 3 slots full and makes 6, the seventh
    // makes 9.
    EXPECT_EQ(capacities, (std::vector<int>{3, 3, 3, 6, 6, 6, 9}));
    EXPECT_EQ(array.size(), 7);
    EXPECT_EQ(array[6], &slots[6]);

    array.clear();
    EXPECT_EQ(array.size(), 0);
    array.push_back(nullptr);
    EXPECT_EQ(array.capacity(), 9);  // the storage is reused

    DynArray stepless(0);  // a step below 1 still grows
    stepless.push_back(nullptr);
    stepless.push_back(nullptr);
    EXPECT_EQ(stepless.capacity(), 2);
}

TEST(DynArray, EraseKeepsOrderAndRefusesBadIndexes)
{
    TDynArray<int> array;
    for (int v : {10, -20, 30, 40}) array.push_back(v);

    // The rows share one array, so their order matters: index 4 is refused while the size is 4,
    // and the last row erases from an empty array.
    const struct {
        int index;
        int result;
        std::vector<int> after;
    } steps[] = {
        {-1, -1, {10, -20, 30, 40}},
        {4, -1, {10, -20, 30, 40}},
        {1, 0, {10, 30, 40}},
        {2, 0, {10, 30}},
        {0, 0, {30}},
        {0, 0, {}},
        {0, -1, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.index);
        EXPECT_EQ(array.erase(step.index), step.result);
        EXPECT_EQ(itemsOf(array), step.after);
    }
}

TEST(TDynArray, KeepsPointersAndFullWidthIntegers)
{
    char first[] = "first";
    char second[] = "second";
    TDynArray<char*> lines;
    EXPECT_EQ(lines.capacity(), 0);
    lines.push_back(first);
    lines.push_back(second);
    EXPECT_EQ(lines.capacity(), 4);  // the default step
    EXPECT_EQ(itemsOf(lines), (std::vector<char*>{first, second}));

    TDynArray<long> numbers;
    // 1L << 40 needs a 64-bit long; squeezed through a 32-bit int it would come back as 0.
    for (long v : {-1L, 0L, 1L << 40, -(1L << 40)}) numbers.push_back(v);
    EXPECT_EQ(itemsOf(numbers), (std::vector<long>{-1, 0, 1L << 40, -(1L << 40)}));

    TDynArray<unsigned> unsignedValues;
    unsignedValues.push_back(0xffffffffu);
    EXPECT_EQ(unsignedValues[0], 0xffffffffu);
}

TEST(DynArrayDeathTest, IndexOutOfRangeStops)
{
    TDynArray<int> array;
    array.push_back(1);
    // Index 1 equals the size, the first one out of range. The pattern is a regular expression
    // matched against the dying child's stderr, hence the escaped parentheses.
    EXPECT_DEATH(array[1], "index >= 0 && index < size\\(\\)");
}

}  // namespace
