/*
 * Checks loadServiceSettings against a known good text, the shipped configuration and a table of
 * faulty variants. Most tests write a text into a temporary directory, load it from there, and
 * look at the returned optional together with the error string, which has the form path:line:
 * message. The table tests swap a single line of kGoodFile, so adding or moving a line there
 * shifts the numbers that the table relies on.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/service_settings.h"

namespace vemo {
namespace {

// Line numbers below refer to this text (line 1 is the comment).
const char kGoodFile[] =
    "; service values\n"                                    // 1
    "[servers]\n"                                           // 2
    "discovery = 127.0.0.1:18080\n"                         // 3
    "fallback = fallback.example:80\n"                      // 4
    "banner = 127.0.0.1:18081\n"                            // 5
    "registration = 127.0.0.1:18082\n"                      // 6
    "recharge = [::1]:18083\n"                              // 7
    "\n"                                                    // 8
    "[tokens]\n"                                            // 9
    "user_salt = vm4s\n"                                    // 10
    "password_salt = pw;5a\n"                               // 11
    "session_salt1 = sess7a1\n"                             // 12
    "session_salt2 = sess7b2\n"                             // 13
    "check_salt = ck3\n"                                    // 14
    "extra_key = allowed\n"                                 // 15
    "[replies]\n"                                           // 16
    "own_credentials = OWNCREDENTIALS_USE_ACCOUNT_PASS1\n"  // 17
    "separator1 = 5f2c8e1a9b7d4c3e6a0f1b2d3c4e5f60\n"       // 18
    "separator2 = a1b2c3d4e5f60718293a4b5c6d7e8f90\n"       // 19
    "limit_answer = 0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a\n"     // 20
    "[codecs]\n"                                            // 21
    "address_schedule = 3, 5,2\n"                           // 22
    "password_schedule = 4,2,6,3\n"                         // 23
    "password_drop = 0\n";                                  // 24

class ServiceSettingsFile : public ::testing::Test {
  protected:
    // Returns the path only after f has left scope: its destructor flushes and closes the file, so
    // the loader that opens the path next sees the full text.
    QString write(const QByteArray& text) {
        const QString path = dir_.filePath(QStringLiteral("service.ini"));
        QFile f(path);
        // Truncate lets a second write in the same test replace the text instead of leaving the
        // tail of a longer one behind.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    // The good file with line `line` (1-based) replaced by `replacement` (nullptr removes it).
    QByteArray withLine(int line, const char* replacement) {
        // The text ends in a newline, so split gives 25 pieces, the last one empty, and join
        // restores that final newline.
        QList<QByteArray> lines = QByteArray(kGoodFile).split('\n');
        if (replacement)
            lines[line - 1] = replacement;
        else
            lines[line - 1] = "; removed";
        return lines.join('\n');
    }
    // gtest builds a new fixture for each test, so no file written by one test is seen by another.
    QTemporaryDir dir_;
};

// The good text also covers leniency: a semicolon inside a value is kept (pw;5a), spaces around
// schedule numbers are accepted (3, 5,2), and the unknown extra_key does not cause a refusal.
TEST_F(ServiceSettingsFile, GoodFileLoadsEveryValue) {
    QString error;
    const auto s = loadServiceSettings(write(kGoodFile), &error);
    // ASSERT, not EXPECT, because the lines below dereference the optional, which must not be done
    // when it is empty.
    ASSERT_TRUE(s.has_value()) << error.toStdString();
    EXPECT_EQ(s->discovery, "127.0.0.1:18080");
    EXPECT_EQ(s->fallback, "fallback.example:80");
    EXPECT_EQ(s->recharge, "[::1]:18083");
    EXPECT_EQ(s->userSalt, "vm4s");
    EXPECT_EQ(s->passwordSalt, "pw;5a");
    EXPECT_EQ(s->sessionSalt2, "sess7b2");
    EXPECT_EQ(s->checkSalt, "ck3");
    EXPECT_EQ(s->ownCredentials, "OWNCREDENTIALS_USE_ACCOUNT_PASS1");
    EXPECT_EQ(s->separator1, "5f2c8e1a9b7d4c3e6a0f1b2d3c4e5f60");
    EXPECT_EQ(s->limitAnswer, "0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a");
    EXPECT_EQ(s->addressSchedule, (std::array<int, 3>{3, 5, 2}));
    EXPECT_EQ(s->passwordSchedule, (std::array<int, 4>{4, 2, 6, 3}));
    // Zero is a valid drop, unlike a schedule entry, where the table below expects 0 to be
    // refused.
    EXPECT_EQ(s->passwordDrop, 0);
}

TEST_F(ServiceSettingsFile, ShippedDefaultFileLoads) {
    QString error;
    const auto s =
        loadServiceSettings(QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini"), &error);
    ASSERT_TRUE(s.has_value()) << error.toStdString();
    // Pins a value of the shipped file that differs from the 0 in kGoodFile; changing
    // password_drop in config/service.ini means changing it here too.
    EXPECT_EQ(s->passwordDrop, 2);
}

TEST_F(ServiceSettingsFile, MissingFileIsRefusedAtLineZero) {
    QString error;
    const QString path = dir_.filePath(QStringLiteral("absent.ini"));
    EXPECT_FALSE(loadServiceSettings(path, &error).has_value());
    // No line was read, so the error carries 0, a number no real line has as counting starts at 1.
    EXPECT_TRUE(error.startsWith(path + ":0: ")) << error.toStdString();
}

struct BadCase {
    int line;             // line of kGoodFile to replace
    const char* text;     // replacement, nullptr removes the line
    int expectedLine;     // line named in the error
    const char* mention;  // part of the message
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase;
// without it a failing row would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << "line " << c.line << ": " << (c.text ? c.text : "(removed)");
}

class ServiceSettingsBadValue : public ServiceSettingsFile,
                                public ::testing::WithParamInterface<BadCase> {};

TEST_P(ServiceSettingsBadValue, IsRefusedNamingTheLine) {
    const BadCase& c = GetParam();
    QString error;
    const QString path = write(withLine(c.line, c.text));
    EXPECT_FALSE(loadServiceSettings(path, &error).has_value());
    const QString prefix = QStringLiteral("%1:%2: ").arg(path).arg(c.expectedLine);
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.mention))) << error.toStdString();
}

// Many rows sit just past a limit: ports 0 and 65536, a user_salt of 3 characters instead of 4, a
// limit_answer of 31 hex digits instead of 32. The session_salt1 row has seven characters but
// eight bytes, as one of them is not ASCII; its literal is split so that the digit 1 is not read
// as part of the hex escape before it.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceSettingsBadValue,
    ::testing::Values(
        BadCase{3, "discovery = 127.0.0.1", 3, "discovery"},
        BadCase{3, "discovery = 127.0.0.1:0", 3, "discovery"},
        BadCase{3, "discovery = 127.0.0.1:65536", 3, "discovery"},
        BadCase{3, "discovery = 127.0.0.1:80x", 3, "discovery"},
        BadCase{4, "fallback = :80", 4, "fallback"},
        BadCase{4, "fallback = evil.example/path?x=:80", 4, "fallback"},
        BadCase{5, "banner = user@host:80", 5, "banner"},
        BadCase{10, "user_salt = vm4", 10, "user_salt"},
        BadCase{11, "password_salt = pw5sab", 11, "password_salt"},
        BadCase{12,
                "session_salt1 = sess7\xc3\xa4"
                "1",
                12, "session_salt1"},
        BadCase{14, "check_salt = ", 14, "check_salt"},
        BadCase{17, "own_credentials = SHORT", 17, "own_credentials"},
        BadCase{18, "separator1 = 5F2C8E1A9B7D4C3E6A0F1B2D3C4E5F60", 18, "separator1"},
        BadCase{20, "limit_answer = 0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5", 20, "limit_answer"},
        BadCase{22, "address_schedule = 3,5", 22, "address_schedule"},
        BadCase{22, "address_schedule = 3,0,2", 22, "address_schedule"},
        BadCase{23, "password_schedule = 4,2,x,3", 23, "password_schedule"},
        BadCase{23, "password_schedule = 4,2,-6,3", 23, "password_schedule"},
        BadCase{24, "password_drop = -1", 24, "password_drop"},
        BadCase{24, "password_drop = two", 24, "password_drop"},
        // Missing keys name their section's header line; a missing section names line 0.
        BadCase{13, nullptr, 9, "session_salt2"}, BadCase{24, nullptr, 21, "password_drop"},
        BadCase{2, "; no servers section", 3, "outside"}, BadCase{16, "[tokens]", 16, "twice"},
        BadCase{15, "this line has no equals sign", 15, "key = value"}));

TEST_F(ServiceSettingsFile, MissingSectionIsReportedAtLineZero) {
    QByteArray text = kGoodFile;
    text = text.left(text.indexOf("[codecs]"));
    QString error;
    const QString path = write(text);
    EXPECT_FALSE(loadServiceSettings(path, &error).has_value());
    EXPECT_TRUE(error.startsWith(path + ":0: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("codecs"))) << error.toStdString();
}

}  // namespace
}  // namespace vemo
