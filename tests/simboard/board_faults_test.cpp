// The board's faults by name, as KIOSKER_BOARD_FAULTS and the control channel write them.
#include "simboard/board_faults.h"

#include <gtest/gtest.h>

#include <set>

using namespace simboard;

namespace {

// Checks the fault table against findFault, and parseFaults against faultNames. Names must be
// unique, and findFault must return the table's own entry, since the pointers are compared.
TEST(BoardFaults, EveryFaultHasItsOwnNameAndFailsAQuickTestItem)
{
    std::set<std::string> names;
    for (const FaultInfo& info : faultTable()) {
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(std::string(info.test).rfind("test_", 0), 0u) << info.name;
        EXPECT_EQ(findFault(info.name), &info);
    }
    EXPECT_EQ(names.size(), kFaultCount);
    EXPECT_EQ(findFault("nand"), nullptr);
}

TEST(BoardFaults, ATextNamesFaultsBetweenCommasAndBlanks)
{
    std::vector<std::string> unknown;
    // The names come back in an order that is not the text's: keys_dead is written first and
    // listed last. The empty item between two commas is skipped, and only bogus is reported as
    // unknown.
    FaultSet faults = parseFaults(" keys_dead,nand_missing\tno_cable,,bogus ", unknown);
    EXPECT_EQ(faultNames(faults), "nand_missing,no_cable,keys_dead");
    EXPECT_EQ(unknown, std::vector<std::string>{"bogus"});

    unknown.clear();
    EXPECT_TRUE(parseFaults("", unknown).none());
    EXPECT_EQ(faultNames(FaultSet{}), "");
    EXPECT_TRUE(unknown.empty());

    FaultSet all;
    all.set();
    EXPECT_EQ(parseFaults(faultNames(all), unknown), all);
    EXPECT_TRUE(unknown.empty());
}

}  // namespace
