/*
 * Checks splitting a text into five or ten slots and replacing parts of it. Both split forms skip
 * empty pieces, fill the slots from the front and leave the rest empty. The five-slot table runs
 * through the free function and through the HeldText member, which must agree. Replacement works
 * on the held text and stores its result only on request.
 */
#include <gtest/gtest.h>

#include "core/held_text.h"

namespace vemo {
namespace {

const QString kLongSeparator = QStringLiteral("5f2c8e1a9b7d4c3e6a0f1b2d3c4e5f60");

struct SplitCase {
    QString text;
    QString separator;
    std::array<QString, 5> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << "\" on \"" << c.separator.toStdString() << '"';
}

class Split5 : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split5, FillsSlotsSkippingEmptyPieces) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitFive(c.text, c.separator), c.expected);
    HeldText held;
    held.setText(c.text);
    EXPECT_EQ(held.splitFive(c.separator), c.expected);
    // Splitting reads the held text without consuming it.
    EXPECT_EQ(held.text(), c.text);
}

// Pieces past the fifth are dropped, an empty separator leaves the text whole, and matching is
// case sensitive: "aXbxc" on "x" gives "aXb" and "c".
INSTANTIATE_TEST_SUITE_P(
    Table, Split5,
    ::testing::Values(
        SplitCase{"a,b,c,d,e,f,g", ",", {"a", "b", "c", "d", "e"}},
        SplitCase{"a,,b,", ",", {"a", "b", "", "", ""}},
        SplitCase{",a", ",", {"a", "", "", "", ""}}, SplitCase{"", ",", {"", "", "", "", ""}},
        SplitCase{"no separator here", kLongSeparator, {"no separator here", "", "", "", ""}},
        SplitCase{"x" + kLongSeparator + "y" + kLongSeparator + kLongSeparator + "z",
                  kLongSeparator,
                  {"x", "y", "z", "", ""}},
        SplitCase{"a,b", "", {"a,b", "", "", "", ""}},
        SplitCase{",,,tail", ",", {"tail", "", "", "", ""}},
        SplitCase{"A|b|C", "|", {"A", "b", "C", "", ""}},
        SplitCase{"aXbxc", "x", {"aXb", "c", "", "", ""}},
        SplitCase{"1||2||3", "||", {"1", "2", "3", "", ""}}));

TEST(Split10, KeepsAtMostTenPieces) {
    const auto pieces = splitTen("0,1,2,3,4,5,6,7,8,9,10,11", ",");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pieces[i], QString::number(i));
}

TEST(Split10, TrailingSeparatorGivesFinalEmptyPieceAndEmptyFieldsMoveForward) {
    // The gaps and the trailing separator take no slot: "a", "b" and "c" land in slots 0 to 2 and
    // the other seven stay empty.
    const auto pieces = splitTen("a,,b,,,c,", ",");
    const std::array<QString, 10> expected{"a", "b", "c", "", "", "", "", "", "", ""};
    EXPECT_EQ(pieces, expected);
}

struct ReplaceCase {
    QString held;
    QString oldText;
    QString newText;
    bool replaceAll;
    bool ignoreCase;
    QString expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << '"' << c.held.toStdString() << '"';
}

class ReplaceText : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceText, ReturnsReplacedTextAndKeepsHeldTextOnlyWhenAsked) {
    const ReplaceCase& c = GetParam();
    HeldText s;
    s.setText(c.held);
    // The call that must not store comes first; after the storing call the held text is already
    // the result, and this check would work on changed input.
    EXPECT_EQ(s.replaceText(c.oldText, c.newText, false, c.replaceAll, c.ignoreCase), c.expected);
    EXPECT_EQ(s.text(), c.held);
    EXPECT_EQ(s.replaceText(c.oldText, c.newText, true, c.replaceAll, c.ignoreCase), c.expected);
    EXPECT_EQ(s.text(), c.expected);
}

// Without replaceAll just the first match changes, so "a a a" becomes "a_a a". An empty search
// text matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceText,
    ::testing::Values(ReplaceCase{" 10.  0.  0.  1", " ", "", true, false, "10.0.0.1"},
                      ReplaceCase{"a a a", " ", "_", false, false, "a_a a"},
                      ReplaceCase{"Abc abc", "ABC", "x", true, true, "x x"},
                      ReplaceCase{"Abc abc", "ABC", "x", true, false, "Abc abc"},
                      ReplaceCase{"unchanged", "", "x", true, false, "unchanged"}));

}  // namespace
}  // namespace vemo
