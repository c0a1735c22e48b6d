#include <gtest/gtest.h>

#include "platform/registry/hive_document.h"

namespace vemo::platform {
namespace {

const QString kUser = QStringLiteral("HKEY_CURRENT_USER");

// The value, or a marker no test expects when it is missing.
RegValue orMissing(const std::optional<RegValue>& v) {
    return v.value_or(RegValue{RegValue::Type::String, QStringLiteral("<missing>"), 0xdeadbeefu});
}

HiveDocument reparsed(const HiveDocument& doc) {
    QString error;
    auto again = HiveDocument::parse(doc.serialize(), kUser, &error);
    EXPECT_TRUE(again.has_value()) << error.toStdString();
    return again ? *again : HiveDocument(kUser);
}

TEST(HiveDocument, WritesTheRegedit4Form) {
    HiveDocument doc(kUser);
    ASSERT_TRUE(doc.createKey("Software\\vemosoftclient"));
    doc.setValue("Software\\vemosoftclient", "savelang", RegValue::string("2"));
    doc.setValue("Software\\vemosoftclient", "n", RegValue::number(10));
    doc.setValue("Software\\vemosoftclient", "", RegValue::string("C:\\a \"b\""));
    EXPECT_EQ(doc.serialize(),
              "REGEDIT4\n\n"
              "[HKEY_CURRENT_USER]\n\n"
              "[HKEY_CURRENT_USER\\Software]\n\n"
              "[HKEY_CURRENT_USER\\Software\\vemosoftclient]\n"
              "\"savelang\"=\"2\"\n"
              "\"n\"=dword:0000000a\n"
              "@=\"C:\\\\a \\\"b\\\"\"\n\n");
}

TEST(HiveDocument, ValuesSurviveSerializationWhateverTheyHold) {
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
    const QString key = "Software\\odd ]name[\\x";
    ASSERT_TRUE(doc.createKey(key));
    for (const auto& [name, value] : values) doc.setValue(key, name, value);
    const HiveDocument again = reparsed(doc);
    for (const auto& [name, value] : values) {
        const auto read = again.value(key, name);
        ASSERT_TRUE(read.has_value()) << name.toStdString();
        EXPECT_EQ(read->type, value.type) << name.toStdString();
        EXPECT_EQ(read->text, value.text) << name.toStdString();
        EXPECT_EQ(read->dword, value.dword) << name.toStdString();
    }
    EXPECT_EQ(again.valueNames(key).size(), std::size(values));
}

TEST(HiveDocument, NamesCompareCaselessButKeepTheirFirstSpelling) {
    HiveDocument doc(kUser);
    ASSERT_TRUE(doc.createKey("Software\\VemoSoftClient"));
    ASSERT_TRUE(doc.createKey("SOFTWARE\\vemosoftclient\\Sub"));
    doc.setValue("software\\VEMOSOFTCLIENT", "SaveLang", RegValue::string("1"));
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
    EXPECT_FALSE(doc.hasKey("Software"));
    EXPECT_FALSE(doc.setValue("Missing", "x", RegValue::string("y")));
}

TEST(HiveDocument, ReadsFilesWithCrLfCommentsBomAndShortDwords) {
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

TEST(HiveDocument, EmptyTextIsAnEmptyHive) {
    const auto doc = HiveDocument::parse("", kUser, nullptr);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->subKeys("").isEmpty());
}

}  // namespace
}  // namespace vemo::platform
