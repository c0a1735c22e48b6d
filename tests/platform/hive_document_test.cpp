/*
 * Checks the text form of a registry hive in memory, without touching a file. Documents are built
 * key by key and compared with the exact text, or written and parsed again to show that nothing
 * changes on the way. Reading comes in two kinds: parse() gives up at the first bad line and names
 * it, while salvage() skips bad lines and reports them in a HiveDamage. Text beyond the depth or
 * size limit is refused whole even by salvage().
 */
#include <gtest/gtest.h>

#include "platform/registry/hive_document.h"

namespace vemo::platform {
namespace {

const QString kUser = QStringLiteral("HKEY_CURRENT_USER");

// The value, or a marker no test expects when it is missing.
RegValue orMissing(const std::optional<RegValue>& v) {
    // Both the text and the number are unlikely values, so a comparison fails on a missing value
    // whichever of the two members the test looks at.
    return v.value_or(RegValue{RegValue::Type::String, QStringLiteral("<missing>"), 0xdeadbeefu});
}

// Writes the document and reads it back with the strict parser. If that fails, the failure is
// recorded and an empty hive returned, so the caller's checks fail in turn without dereferencing
// an empty optional.
HiveDocument reparsed(const HiveDocument& doc) {
    QString error;
    auto again = HiveDocument::parse(doc.serialize(), kUser, &error);
    EXPECT_TRUE(again.has_value()) << error.toStdString();
    return again ? *again : HiveDocument(kUser);
}

// A key that holds no values is written only when it has no subkeys: reading its subkeys
// creates it, so the text stays linear in the content however deep the keys.
TEST(HiveDocument, WritesTheRegedit4Form) {
    HiveDocument doc(kUser);
    // Creates Software on the way. Software has a subkey and no values, so it gets no line in the
    // expected text, while the root line is there although the root holds no values either.
    ASSERT_TRUE(doc.createKey("Software\\vemosoftclient"));
    doc.setValue("Software\\vemosoftclient", "savelang", RegValue::string("2"));
    // Numbers are written as eight hex digits, so 10 becomes dword:0000000a.
    doc.setValue("Software\\vemosoftclient", "n", RegValue::number(10));
    // The empty name is the key's default value, written as @ without quotes. Backslashes and
    // quotes in the text are escaped: C:\a "b" becomes C:\\a \"b\".
    doc.setValue("Software\\vemosoftclient", "", RegValue::string("C:\\a \"b\""));
    EXPECT_EQ(doc.serialize(),
              "REGEDIT4\n\n"
              "[HKEY_CURRENT_USER]\n\n"
              "[HKEY_CURRENT_USER\\Software\\vemosoftclient]\n"
              "\"savelang\"=\"2\"\n"
              "\"n\"=dword:0000000a\n"
              "@=\"C:\\\\a \\\"b\\\"\"\n\n");
}

TEST(HiveDocument, ValuesSurviveSerializationWhateverTheyHold) {
    // Each entry aims at something the line format could trip over: quotes and backslashes in a
    // name, line breaks inside a text, control characters, non-ASCII names, the default value,
    // both ends of the dword range, and a name and text made of the separators themselves.
    const std::pair<QString, RegValue> values[] = {
        {"plain", RegValue::string("value")},
        {"quote\"and\\slash", RegValue::string("\"quoted\" \\path\\")},
        {"lines", RegValue::string("first\nsecond\r\nthird")},
        {"controls", RegValue::string(QString("tab\there") + QChar(1) + QChar(0x7f))},
        {"chinese 名字", RegValue::string("汉字繁简转换")},
        {"", RegValue::string("default value")},
        {"zero", RegValue::number(0)},
        {"max", RegValue::number(0xffffffffu)},
        {"empty", RegValue::string("")},
        {"=at@", RegValue::string("=\"=")}};
    HiveDocument doc(kUser);
    // The brackets are part of the name, so a reader that ended the key at the first ] would cut
    // it short.
    const QString key = "Software\\odd ]name[\\x";
    ASSERT_TRUE(doc.createKey(key));
    for (const auto& [name, value] : values) doc.setValue(key, name, value);
    const HiveDocument again = reparsed(doc);
    for (const auto& [name, value] : values) {
        const auto read = again.value(key, name);
        ASSERT_TRUE(read.has_value()) << name.toStdString();
        // Text and number are both compared whatever the type, so the member a type does not use
        // has to come back unchanged too.
        EXPECT_EQ(read->type, value.type) << name.toStdString();
        EXPECT_EQ(read->text, value.text) << name.toStdString();
        EXPECT_EQ(read->dword, value.dword) << name.toStdString();
    }
    // Catches values that were added or split on the way, which looking up the known names would
    // miss.
    EXPECT_EQ(again.valueNames(key).size(), std::size(values));
}

TEST(HiveDocument, NamesCompareCaselessButKeepTheirFirstSpelling) {
    HiveDocument doc(kUser);
    ASSERT_TRUE(doc.createKey("Software\\VemoSoftClient"));
    // Finds the existing keys despite the different case and adds only Sub below them; the
    // spelling from the first call stays.
    ASSERT_TRUE(doc.createKey("SOFTWARE\\vemosoftclient\\Sub"));
    doc.setValue("software\\VEMOSOFTCLIENT", "SaveLang", RegValue::string("1"));
    // Leading and trailing backslashes are ignored, and SAVELANG overwrites the value stored as
    // SaveLang. One name is left, with the text 2.
    doc.setValue("\\Software\\vemosoftclient\\", "SAVELANG", RegValue::string("2"));
    const HiveDocument again = reparsed(doc);
    EXPECT_EQ(again.valueNames("Software\\vemosoftclient"), QStringList{"SaveLang"});
    EXPECT_EQ(orMissing(again.value("SOFTWARE\\VEMOSOFTCLIENT", "savelang")).text, "2");
    EXPECT_EQ(again.subKeys("software"), QStringList{"VemoSoftClient"});
    EXPECT_EQ(again.subKeys("software\\vemosoftclient"), QStringList{"Sub"});
    EXPECT_TRUE(again.hasKey("Software"));
    EXPECT_FALSE(again.hasKey("Software\\Other"));
}

TEST(HiveDocument, KeyNamesThatWouldBreakTheFileAreRefused) {
    HiveDocument doc(kUser);
    EXPECT_FALSE(doc.createKey("Software\\bad\nname"));
    // A refused path leaves nothing behind, not even the valid parent that comes before the bad
    // name.
    EXPECT_FALSE(doc.hasKey("Software"));
    // Setting a value does not create its key; the key has to exist first.
    EXPECT_FALSE(doc.setValue("Missing", "x", RegValue::string("y")));
}

TEST(HiveDocument, ReadsFilesWithCrLfCommentsBomAndShortDwords) {
    // A byte order mark, CRLF line ends, a comment line and an upper-case DWORD with a single
    // digit: A has to read as 10.
    const QByteArray text =
        "\xef\xbb\xbfREGEDIT4\r\n\r\n; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\A]\r\n"
        "\"n\"=DWORD:A\r\n";
    QString error;
    const auto doc = HiveDocument::parse(text, kUser, &error);
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    EXPECT_EQ(orMissing(doc->value("Software\\A", "n")).dword, 10u);
}

TEST(HiveDocument, RefusesTextThatIsNotAHiveOfItsRoot) {
    const std::pair<QByteArray, int> bad[] = {
        {"[HKEY_CURRENT_USER\\A]\n", 1},
        {"REGEDIT4\n\"v\"=\"outside\"\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,02\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\ngarbage\n", 3}};
    for (const auto& [text, line] : bad) {
        QString error;
        EXPECT_FALSE(HiveDocument::parse(text, kUser, &error).has_value()) << text.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("line %1:").arg(line))) << error.toStdString();
    }
}

TEST(HiveDocument, SalvageKeepsEveryKeyAndValueThatCanBeRead) {
    const QByteArray text =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\vemosoftclient]\n"
        "\"savelang\"=\"2\"\n"
        "\"broken=\n"
        "\"username\"=\"demo\"\n"
        "[HKEY_CURRENT_USER\\Software\\bad\n"
        "\"lost\"=\"x\"\n"
        "[HKEY_LOCAL_MACHINE\\Elsewhere]\n"
        "\"lost too\"=dword:1\n"
        "[HKEY_CURRENT_USER\\Software\\after]\n"
        "\"kept\"=dword:1\n";
    HiveDamage damage;
    const auto doc = HiveDocument::salvage(text, kUser, &damage);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(damage.lines, 5);
    EXPECT_EQ(damage.first, "line 5: malformed value line");
    EXPECT_FALSE(damage.refused);
    EXPECT_EQ(doc->valueNames("Software\\vemosoftclient"), (QStringList{"savelang", "username"}));
    EXPECT_EQ(orMissing(doc->value("Software\\after", "kept")).dword, 1u);
    // Subkeys come back sorted: after is listed first although it stands last in the file.
    EXPECT_EQ(doc->subKeys("Software"), (QStringList{"after", "vemosoftclient"}));

    // A file without its header keeps what follows.
    const auto headless =
        HiveDocument::salvage("[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\"\n", kUser, &damage);
    ASSERT_TRUE(headless.has_value());
    // The same HiveDamage held 5 lines from the call above, so a count of 1 shows that salvage()
    // starts it afresh. The missing header is that one line.
    EXPECT_EQ(damage.lines, 1);
    EXPECT_EQ(orMissing(headless->value("A", "v")).text, "x");
}

// One key 8,000 levels deep (16 KB) took 4.3 s and 489 MB to read, and 16,000 values
// in one key 2.9 s. Both are linear now, and a depth no real hive has is refused.
TEST(HiveDocument, DepthAndValuesPerKeyCostLinearTime) {
    QByteArray deep = "REGEDIT4\n\n[HKEY_CURRENT_USER";
    for (int i = 0; i < 8000; ++i) deep += "\\a";
    deep += "]\n\"v\"=\"x\"\n";
    HiveDamage damage;
    // Excess depth rejects the whole text; it is not skipped as one damaged line.
    EXPECT_FALSE(HiveDocument::salvage(deep, kUser, &damage).has_value());
    EXPECT_TRUE(damage.refused);
    EXPECT_EQ(damage.first, "line 3: key deeper than 512 levels");

    QByteArray deepest = "REGEDIT4\n\n[HKEY_CURRENT_USER";
    QString path;
    // Exactly kMaxDepth levels below the root, so the limit itself is still allowed. The path
    // begins with a backslash, which lookups ignore.
    for (int i = 0; i < HiveDocument::kMaxDepth; ++i) {
        deepest += "\\level";
        path += "\\level";
    }
    deepest += "]\n\"v\"=\"x\"\n";
    QString error;
    const auto atLimit = HiveDocument::parse(deepest, kUser, &error);
    ASSERT_TRUE(atLimit.has_value()) << error.toStdString();
    EXPECT_EQ(orMissing(atLimit->value(path, "v")).text, "x");
    // Written back as one key line, not one line per level.
    EXPECT_LT(atLimit->serialize().size(), 2 * deepest.size());
    HiveDocument built(kUser);
    // Building a key obeys the same limit as reading one, so a document cannot be made to hold a
    // key that its own text could not bring back.
    EXPECT_FALSE(built.createKey(path + "\\one more"));

    QByteArray many = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n";
    for (int i = 0; i < 16000; ++i) many += "\"v" + QByteArray::number(i) + "\"=\"x\"\n";
    // How fast this reads is measured in bench/hive_parse.cpp.
    const auto wide = HiveDocument::parse(many, kUser, &error);
    ASSERT_TRUE(wide.has_value()) << error.toStdString();
    EXPECT_EQ(wide->valueNames("A").size(), 16000);
    // The last of the 16,000 values, looked up in the other case: names stay caseless in a large
    // key too.
    EXPECT_EQ(orMissing(wide->value("a", "V15999")).text, "x");
}

TEST(HiveDocument, TextLargerThanAnyHiveIsRefused) {
    HiveDamage damage;
    // The semicolons make one long comment line, harmless in itself. With the nine bytes of the
    // header the text is nine bytes over the limit, so size is the only ground for refusal.
    const QByteArray huge = "REGEDIT4\n" + QByteArray(HiveDocument::kMaxBytes, ';');
    EXPECT_FALSE(HiveDocument::salvage(huge, kUser, &damage).has_value());
    EXPECT_TRUE(damage.refused);
}

TEST(HiveDocument, EmptyTextIsAnEmptyHive) {
    // Empty text needs no header, unlike text that starts with something else, and the error
    // pointer may be null. The empty path passed to subKeys() means the root.
    const auto doc = HiveDocument::parse("", kUser, nullptr);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->subKeys("").isEmpty());
}

}  // namespace
}  // namespace vemo::platform
