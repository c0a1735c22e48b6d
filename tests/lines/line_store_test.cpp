// Reading the line list document: sections, entries, comments, line ends and broken input.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <memory>

#include "core/client_context.h"
#include "lines/line_catalogue.h"
#include "lines/line_store.h"

namespace vemo {
namespace {

// One line per section: "[name] key=value|key=value".
QString describe(const LineStore& store) {
    // The text names each section in order but fetches its entries by name, so it can tell two
    // sections apart only when their names differ. No document described in this file repeats a
    // section name.
    QStringList out;
    for (const QString& name : store.sectionNames()) {
        QStringList entries;
        for (const LineStore::Entry& e : store.entries(name))
            entries << e.key.toString() + "=" + e.value.toString();
        // A section without entries still gets its line, as its name in brackets and one trailing
        // blank.
        out << "[" + name + "] " + entries.join("|");
    }
    return out.join("\n");
}

// The text and the expected description are UTF-8, and the expected side is written in the form
// describe() gives. The first field only labels a failure.
struct ParseCase {
    const char* what;
    const char* text;
    const char* expected;
};

class LineStoreParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LineStoreParse, ReadsSectionsAndEntriesByTheRules) {
    const LineStore store(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(describe(store), QString::fromUtf8(GetParam().expected)) << GetParam().what;
}

// Two cases need a closer look. In "[A]\n[B=1\n[C" the line "[B=1" has no closing bracket, so it
// splits at its = into key "[B" and value "1", while "[C" has neither a closing bracket nor a =
// and yields nothing. In "x=1\ry=2" the lone carriage return ends a line just as \r\n and \n do.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineStoreParse,
    ::testing::Values(
        ParseCase{"order kept", "[B]\nz=1\na=2\n[A]\nm=3", "[B] z=1|a=2\n[A] m=3"},
        ParseCase{"every line end", "[A]\r\nx=1\ry=2\nz=3\r\n", "[A] x=1|y=2|z=3"},
        ParseCase{"surrounding blanks trimmed", "  [ Hong Kong ]  \n\t x  =  e1,50% \t\n",
                  "[Hong Kong] x=e1,50%"},
        ParseCase{"comments and empty lines ignored", "[A]\n;x=1\n\n   ; y=2\nz=3", "[A] z=3"},
        ParseCase{"lines before the first section ignored", "x=1\n;c\n[A]\ny=2", "[A] y=2"},
        ParseCase{"line without = yields no entry", "[A]\njunk line\nx=1", "[A] x=1"},
        ParseCase{"only the first = splits", "[A]\nx=a=b,c", "[A] x=a=b,c"},
        ParseCase{"empty value kept", "[A]\nx=e1,50%,1,1\ny=", "[A] x=e1,50%,1,1|y="},
        ParseCase{"duplicate keys listed", "[A]\nx=1\nx=2", "[A] x=1|x=2"},
        ParseCase{"unclosed bracket is an entry line", "[A]\n[B=1\n[C", "[A] [B=1"},
        ParseCase{"empty section name", "[]\nx=1", "[] x=1"},
        ParseCase{"section named like a path", "[../../etc/passwd]\nx=1", "[../../etc/passwd] x=1"},
        ParseCase{"markup and control characters are plain text",
                  "[<b>A</b>]\n<b>x</b>\x01=e1,\x02", "[<b>A</b>] <b>x</b>\x01=e1,\x02"},
        ParseCase{"empty document", "", ""}, ParseCase{"only blank lines", "\n\r\n  \n", ""}));

TEST(LineStore, LookupsAnswerWithTheFirstSectionAndTheFirstEntry) {
    // Section A comes twice and holds x twice. A lookup stops at the first match on both levels,
    // so x gives "first" and z, which stands only in the later A, gives the same empty string as
    // an unknown key.
    const LineStore store(QStringLiteral("[A]\nx=first\nx=second\ny=\n[B]\nx=b\n[A]\nz=later"));
    EXPECT_EQ(store.sectionNames(), (QStringList{"A", "B", "A"}));
    EXPECT_EQ(store.keys("A"), (QStringList{"x", "x", "y"}));
    EXPECT_EQ(store.value("A", "x"), "first");
    EXPECT_EQ(store.value("A", "y"), "");
    EXPECT_EQ(store.value("A", "z"), "") << "the second section A is never read";
    EXPECT_EQ(store.value("B", "x"), "b");
    EXPECT_EQ(store.value("C", "x"), "");
    EXPECT_TRUE(store.keys("C").isEmpty());
    EXPECT_TRUE(store.keys("a").isEmpty()) << "names compare exactly";
}

// The store reads its entries out of its own copy of the document: the caller's text may change
// or go the moment the store is built.
TEST(LineStore, KeepsItsEntriesWhenTheDocumentItCameFromChangesOrGoes) {
    // Held by pointer so that the document can be destroyed while the store lives on.
    auto text = std::make_unique<QString>(QStringLiteral("[A]\nx=e1,50%,1,1\n[B]\ny=e2"));
    const LineStore store(*text);
    text->replace(QStringLiteral("x"), QStringLiteral("z"));  // writes into a buffer of its own
    // Overwrites the caller's text, so an entry still pointing into it would read as # signs.
    text->fill(u'#');
    text.reset();
    EXPECT_EQ(describe(store), "[A] x=e1,50%,1,1\n[B] y=e2");
    EXPECT_EQ(store.value("A", "x"), "e1,50%,1,1");
}

TEST(LineStore, LoadReplacesTheSessionStore) {
    LineCatalogue lines;
    loadLineStore(lines, QStringLiteral("[A]\nx=1"));
    // Kept for the comparison after the second load, which has to put another store in place and
    // not refill this one.
    const auto first = lines.store;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value("A", "x"), "1");
    // A null document still gives a store, only an empty one, so the pointer stays set after a
    // load.
    loadLineStore(lines, QString());
    ASSERT_TRUE(lines.store);
    EXPECT_NE(lines.store, first);
    EXPECT_TRUE(lines.store->isEmpty());
}

TEST(LineStore, ListsUpToTheLimitAndRefusesLargerDocumentsWhole) {
    // Builds sections * (1 + linesPerSection) lines, with keys l0, l1 and so on in each section.
    const auto document = [](int sections, int linesPerSection) {
        QString text;
        for (int s = 0; s < sections; ++s) {
            text += QStringLiteral("[S%1]\n").arg(s);
            for (int i = 0; i < linesPerSection; ++i)
                text += QStringLiteral("l%1=e,1,1,1\n").arg(i);
        }
        return text;
    };
    // Section lines count towards the limit as entries do: one section and maxItems - 1 entries
    // make exactly maxItems, the largest document accepted.
    const LineStore full(document(1, LineStore::maxItems - 1));
    EXPECT_FALSE(full.oversized());
    EXPECT_EQ(full.entries("S0").size(), size_t(LineStore::maxItems - 1));
    struct Case {
        int sections;
        int lines;
    };
    // The second and third cases are one item over the limit, first by entries (1 + maxItems),
    // then by section lines alone. The first is far beyond it.
    for (const Case c :
         {Case{1, 1000000}, Case{1, LineStore::maxItems}, Case{LineStore::maxItems + 1, 0}}) {
        const LineStore store(document(c.sections, c.lines));
        EXPECT_TRUE(store.oversized()) << c.sections << " x " << c.lines;
        // Nothing read before the limit was passed may remain, or the user would see a list cut
        // short.
        EXPECT_TRUE(store.isEmpty());
        EXPECT_TRUE(store.keys("S0").isEmpty());
    }
}

TEST(LineStore, ManySectionsWithOneNameLookUpTheFirst) {
    QString text;
    // Each round adds a section line and one entry, 80000 items in all, which has to stay within
    // the limit. The value is the round's number, so "0" can only come from the first section.
    for (int i = 0; i < 40000; ++i) text += QStringLiteral("[S]\nk=%1\n").arg(i);
    const LineStore store(text);
    EXPECT_EQ(store.sectionCount(), 40000);
    EXPECT_EQ(store.value("S", "k"), "0");
}

}  // namespace
}  // namespace vemo
