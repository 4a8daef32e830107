/*
 * Builds small regions by adding, subtracting and intersecting rectangles, then compares the
 * covered area, the bounds and the coverage answers with sums worked out by hand. The area is a
 * plain sum over the stored rectangles, so it also depends on them being disjoint.
 */
#include "lumo/region.h"

#include <gtest/gtest.h>

namespace {

// A spot covered by two stored rectangles counts twice here, so an overlap shows up as too large
// an area.
long area(const Region& region)
{
    long total = 0;
    for (const Rect& r : region.rects()) total += static_cast<long>(r.width()) * r.height();
    return total;
}

}  // namespace

TEST(Region, UnionKeepsRectanglesDisjoint)
{
    Region region(Rect(0, 0, 10, 10));
    region.add(Rect(5, 5, 15, 15));
    region.add(Rect(2, 2, 4, 4));  // already inside
    // The two squares share the 5x5 corner from (5,5) to (10,10), giving 175.
    EXPECT_EQ(area(region), 100 + 100 - 25);
    EXPECT_EQ(region.boundRect(), Rect(0, 0, 15, 15));
    for (size_t i = 0; i < region.rects().size(); ++i)
        for (size_t j = i + 1; j < region.rects().size(); ++j)
            EXPECT_FALSE(region.rects()[i].intersects(region.rects()[j]));
}

TEST(Region, AddingACoveringRectangleCollapsesToIt)
{
    Region region(Rect(0, 0, 10, 10));
    region.add(Rect(20, 0, 30, 10));
    region.add(Rect(-5, -5, 40, 40));
    ASSERT_EQ(region.rects().size(), 1u);
    EXPECT_EQ(region.rects()[0], Rect(-5, -5, 40, 40));
}

TEST(Region, SubtractIntersectAndCoverage)
{
    Region region(Rect(0, 0, 100, 100));
    region.subtract(Rect(25, 25, 75, 75));
    EXPECT_EQ(area(region), 10000 - 2500);
    EXPECT_EQ(region.contains(Rect(30, 30, 40, 40)), Region::None);
    EXPECT_EQ(region.contains(Rect(20, 20, 30, 30)), Region::Partly);
    EXPECT_EQ(region.contains(Rect(0, 0, 100, 20)), Region::Fully);
    EXPECT_FALSE(region.contains(50, 50));
    EXPECT_TRUE(region.contains(10, 50));

    region.intersect(Rect(0, 0, 50, 50));
    // The kept quarter is 50x50 and holds 25x25 of the hole.
    EXPECT_EQ(area(region), 2500 - 625);
}

TEST(Region, EmptyAndNegativeRectanglesAreIgnored)
{
    Region region;
    region.add(Rect(10, 10, 10, 20));
    region.add(Rect(10, 10, 5, 5));
    EXPECT_TRUE(region.isEmpty());
    // An empty query counts as uncovered, not as trivially covered.
    EXPECT_EQ(region.contains(Rect(0, 0, 0, 0)), Region::None);
    EXPECT_TRUE(region.boundRect().isEmpty());
}
