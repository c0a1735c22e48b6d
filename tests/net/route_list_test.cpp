// A route list of many entries that stores only those up to the last one written.
#include "net/route_list.h"

#include <gtest/gtest.h>

#include <iterator>

namespace vemo {
namespace {

// Reads go through std::as_const to use the const access, which must not store entries, even at
// index 19999.
TEST(RouteList, EveryEntryIsFreeUntilWrittenAndOnlyTheWrittenPrefixIsListed) {
    RouteList list(20000);
    EXPECT_EQ(list.size(), 20000u);
    EXPECT_TRUE(std::as_const(list)[19999].destination.isEmpty());
    EXPECT_EQ(std::distance(list.begin(), list.end()), 0) << "reading stores nothing";

    // Writing index 3 stores entries 0 to 3, so four are listed and the three skipped ones read as
    // free.
    list[3] = RouteEntry{"10.1.0.0", "255.255.0.0", "10.0.0.1"};
    EXPECT_EQ(std::distance(list.begin(), list.end()), 4);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::as_const(list)[i].destination.isEmpty()) << i;
    EXPECT_EQ(std::as_const(list)[3].gateway, "10.0.0.1");

    // Freeing clears only the destination, which is what marks an entry as used.
    list.freeAll();
    EXPECT_EQ(list.size(), 20000u);
    EXPECT_TRUE(std::as_const(list)[3].destination.isEmpty());
    EXPECT_EQ(std::as_const(list)[3].mask, "255.255.0.0") << "a free entry keeps the rest";

    // Four entries were stored, so shrinking must cut the listed ones too.
    list.resize(2);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(std::distance(list.begin(), list.end()), 2) << "entries past the size are gone";
}

}  // namespace
}  // namespace vemo
