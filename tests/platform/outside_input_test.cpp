// Server addresses and entry names from outside, checked before they reach a file or command.
#include <gtest/gtest.h>

#include <QProcess>

#include "platform/dialer/outside_input.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

// QString::fromLatin1 stops at the first NUL of a C string, so the two halves are converted apart
// and joined around QChar(0).
QString withNul(const char* before, const char* after) {
    return QString::fromLatin1(before) + QChar(0) + QString::fromLatin1(after);
}

// Texts that would change a command line, an option or a path if they got through: each check
// refuses every one, whatever a good value stands beside it.
QStringList hostileAround(const QString& good) {
    // Each text keeps the good value whole and adds to its start, its end or both, so a check that
    // only looks for a good part fails here. The newline at the end matters for patterns: an
    // ordinary $ also matches just before it. The last entry adds one non-ASCII letter, written as
    // its three UTF-8 bytes.
    return {good + "\n",
            "\n" + good,
            good + "\r",
            good + "\r\n",
            good + "\t",
            withNul(good.toLatin1().constData(), ""),
            withNul(good.toLatin1().constData(), "x"),
            "\"" + good + "\"",
            "'" + good + "'",
            good + "$(id)",
            good + "`id`",
            good + ";id",
            good + "|id",
            good + "&",
            "-" + good,
            good + " --nolaunchpppd",
            good + "\xe4\xb8\xad"};
}

TEST(ServerAddressCheck, AcceptsHostNamesAndDottedIpv4Only) {
    for (const char* good :
         {"10.0.0.1", "255.255.255.255", "vpn.example.test", "a-b.c9.test.", "localhost"})
        EXPECT_TRUE(platform::isHostNameOrIpv4(good)) << good;
    for (const char* bad :
         {"", "1.2.3.4; reboot", "1.2.3.4 --nolaunchpppd", "$(id)", "`id`", "a\nplugin x",
          "host name", "-oProxy", "a..b", "-a.test", "a-.test", "256.1.1.1", "1.2.3", "1.2.3.4/24",
          "\"q\"", "::1", "\xe4\xb8\xad.test"})
        EXPECT_FALSE(platform::isHostNameOrIpv4(QString::fromUtf8(bad))) << bad;
    // 64 + 5 = 69 characters, far below the limit for the whole name, so only the label's length
    // can refuse it; 63 is the longest label that passes.
    const QString longLabel = QString(64, 'a') + ".test";
    EXPECT_FALSE(platform::isHostNameOrIpv4(longLabel)) << "a label of 64";
    EXPECT_TRUE(platform::isHostNameOrIpv4(QString(63, 'a') + ".test"));
    QString longName;
    // 64 times "abc." makes 256 characters, or 255 without the final dot, with labels of three:
    // only the total length is wrong.
    for (int i = 0; i < 64; ++i) longName += "abc.";
    EXPECT_FALSE(platform::isHostNameOrIpv4(longName)) << "over 253 in all";
}

TEST(OutsideInputChecks, RefuseControlAndShellCharactersAtEitherEnd) {
    struct Check {
        const char* name;
        bool (*accepts)(const QString&);
        QString good;
    };
    for (const Check& check : {Check{"address", platform::isHostNameOrIpv4, "203.0.113.7"},
                               Check{"host name", platform::isHostNameOrIpv4, "vpn1.example.test"},
                               Check{"entry name", platform::isEntryName, "1215114233"},
                               Check{"path", platform::isPlainPath, "/usr/sbin/pptp"}}) {
        // Without this, a check that refuses everything would pass the loop below.
        ASSERT_TRUE(check.accepts(check.good)) << check.name;
        for (const QString& bad : hostileAround(check.good))
            EXPECT_FALSE(check.accepts(bad)) << check.name << ": " << bad.toStdString();
    }
}

TEST(EntryNameCheck, OnlyPlainFileNames) {
    EXPECT_TRUE(platform::isEntryName("1215114233"));
    for (const char* bad : {"", ".hidden", "../x", "a/b", "a b", "-x", "a\nb"})
        EXPECT_FALSE(platform::isEntryName(bad)) << bad;
    // Every character is allowed, so the length alone decides.
    EXPECT_FALSE(platform::isEntryName(QString(65, 'a'))) << "over 64";
}

// What sh makes of a quoted word is the text itself, whatever it holds.
TEST(ShellWord, ShReadsTheTextBackAsOneWord) {
    for (const QString& text :
         {QString("203.0.113.7"), QString("a b"), QString("it's"), QString("''\\'"),
          QString("$(touch /tmp/vemo-owned)"), QString("`id`;id|id&"), QString("x\n--nolaunchpppd"),
          QString("-n"), QString("\xe4\xb8\xad")}) {
        QProcess sh;
        // printf repeats its format for each argument, so a bar follows every word: "a b" read as
        // one word prints "a b|", but split in two it would print "a|b|".
        sh.start("/bin/sh", {"-c", "printf '%s|' " + platform::shellWord(text)});
        ASSERT_TRUE(sh.waitForFinished(20000));
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), text + "|") << text.toStdString();
    }
}

}  // namespace
}  // namespace vemo
