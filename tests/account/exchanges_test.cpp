// Every exchange against the demo service, checked on the bytes the service received and on the
// reply forms the client tells apart.
#include <gtest/gtest.h>

#include <QDateTime>
#include <thread>

#include "account/account_replies.h"
#include "account/dial_credentials.h"
#include "account/exchanges.h"
#include "account/tokens.h"
#include "core/comm.h"
#include "core/held_text.h"
#include "lines/line_store.h"
#include "support/http_test_server.h"
#include "support/protocol_fixture.h"

namespace vemo::test {
namespace {

// Calls the client's exchange functions and checks both ends of each exchange: the request as the
// service recorded it and the reply form the client made of the answer. The fixture's account and
// context supply the hosts and the language, so a test changes them before the call. Canned bodies
// and failures set on the demo service replace its own answers until clear() lifts them. clear()
// also drops the recorded requests, which onlyRequest() relies on, but accounts registered earlier
// survive it.
class Exchanges : public ProtocolTest {};

// Shared by the tests of the POST exchanges; the GET exchanges check only method and target. The
// header values are compared as whole strings, so a change of spacing or an added charset fails
// here.
void expectPostHeaders(const RecordedRequest& r) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.header("Accept"), "text/html, */*");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    // The length counts the bytes of the encoded form, not the characters typed:
    // UserID=demo&Upassword=demo123 gives 29. Comparing with the received body keeps the check
    // right for any user name.
    EXPECT_EQ(r.header("Content-Length"), QByteArray::number(r.body.size()));
    // With Expect: 100-continue a client may hold the body back until the server answers, so the
    // form has to go out without that header.
    EXPECT_TRUE(r.header("Expect").isEmpty());
}

// A line list may be longer than any page, yet it has a limit too.
TEST_F(Exchanges, LineListsHaveTheLargestReplyLimit) {
    // One byte over the page limit is enough to tell the two limits apart: the same body must pass
    // as a line list and be dropped as a discovery answer. The handler below refers to this string
    // rather than copying it, so it has to be declared before the server and outlive it.
    const std::string longerThanAPage(static_cast<std::size_t>(kPageMaxBodyBytes) + 1, 'x');
    HttpTestServer server([&](httplib::Server& s) {
        s.Get(kScripts.toStdString() + "flushvpnlistvemoip81.php",
              [](const httplib::Request&, httplib::Response& res) { sendEndlessBody(res); });
        // Handlers are tried in the order they were added, so this catch-all must come after the
        // endless list or it would answer that request too.
        s.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(longerThanAPage, "text/plain");
        });
    });
    ASSERT_TRUE(server.bound());
    // Sends the list and discovery calls below to the local server instead of the demo service.
    account.hosts.main = QStringLiteral("127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(vpnList(account.hosts.main, "v", "demo", context.ui.language).size(),
              kPageMaxBodyBytes + 1);
    EXPECT_EQ(netCheck(account.hosts.main), "") << "a discovery answer is held to a page";
    EXPECT_EQ(flushVpnList(account.hosts.main, "v", "demo", context.ui.language), "")
        << "an endless list is a failed download";
}

TEST_F(Exchanges, DiscoveryAnswerNamesTheServiceItself) {
    const Discovery found = discover(serviceOf(context.env));
    ASSERT_EQ(found.source, DiscoverySource::DiscoveryServer);
    const RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/sysadmin/useradmin/netcheckvemoip81.php");

    // Emptied so that the main host checked below can only have come from the discovery answer.
    account.hosts.main.clear();
    applyDiscoveryAnswer(account, parseDiscoveryAnswer(found.answer), found.source,
                         settings().fallback);
    // The demo service names its own address in the answer. Asking for it here keeps the expected
    // values independent of the port it listens on.
    const QString self = demo().hostPort();
    EXPECT_EQ(account.peerAddress, "127.0.0.1");
    EXPECT_EQ(account.relayAddress, "127.0.0.1");
    EXPECT_EQ(account.newVersion, "8.1");
    EXPECT_FALSE(account.updateRequired);
    EXPECT_EQ(account.addressQueryHost, self);
    EXPECT_EQ(account.hosts.main, self);
    EXPECT_EQ(account.hosts.backup, self);
    EXPECT_EQ(account.downloadUrl, "http://" + self + "/vemoipclient/download.htm");
    EXPECT_TRUE(account.lineChangeOffered);
}

// Covers both steps down: first the discovery server is unreachable and the fallback answers, then
// the fallback fails as well and no source is left.
TEST_F(Exchanges, DiscoveryFallsBackToTheFallbackServer) {
    m_settings->discovery = "127.0.0.1:1";  // nothing listens there
    const Discovery found = discover(serviceOf(context.env));
    EXPECT_EQ(found.source, DiscoverySource::FallbackServer);
    EXPECT_FALSE(found.answer.isEmpty());

    // The discovery address still points at the dead port, so failing this script on the demo
    // service, which acts as the fallback, takes away the last source.
    ASSERT_TRUE(demo().fail(kScripts + "netcheckvemoip81.php", 500));
    const Discovery none = discover(serviceOf(context.env));
    EXPECT_EQ(none.source, DiscoverySource::None);
    EXPECT_TRUE(none.answer.isEmpty());
}

TEST_F(Exchanges, UsercheckFormAndLanguageVariants) {
    // Ids 0 and 1 share the script without a suffix, while 2 and 3 pick the _en and _tw scripts.
    // The service words the account information itself, so the expected text changes with the
    // path.
    struct Case {
        int languageId;
        const char* path;
        const char16_t* info;
    } const cases[] = {
        {0, "/sysadmin/useradmin/usercheckvemoip81.php", u"包月用户 到期日期2031-01-01"},
        {1, "/sysadmin/useradmin/usercheckvemoip81.php", u"包月用户 到期日期2031-01-01"},
        {2, "/sysadmin/useradmin/usercheckvemoip81_en.php",
         u"monthly user, valid until 2031-01-01"},
        {3, "/sysadmin/useradmin/usercheckvemoip81_tw.php", u"包月用戶 到期日期2031-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageId);
        ASSERT_TRUE(demo().clear());
        // checkUser() takes no language argument and reads it from the context, so it has to be
        // set before the call.
        context.ui.language = static_cast<Language>(c.languageId);
        const UsercheckResult result = checkUser("demo", "demo123");
        EXPECT_EQ(result.reply, UsercheckReply::Accepted);
        EXPECT_EQ(result.text, QString::fromUtf16(c.info));
        const RecordedRequest r = onlyRequest();
        expectPostHeaders(r);
        EXPECT_EQ(r.target, c.path);
        EXPECT_EQ(r.body, "UserID=demo&Upassword=demo123");
    }
}

// Fixes how form values are encoded: + and & go out as typed, a space becomes %20, and Chinese is
// sent as percent-escaped UTF-8, so 张 turns into %E5%BC%A0. Both accounts must also be accepted,
// which shows that the service reads the form in exactly this shape; a change to the encoding on
// one side alone would break these logins.
TEST_F(Exchanges, PasswordsWithPlusAmpersandSpaceAndChineseReachTheService) {
    struct Case {
        const char16_t* user;
        const char16_t* pass;
        const char* body;
    } const cases[] = {
        {u"plus", u"p+ss&w0rd", "UserID=plus&Upassword=p+ss&w0rd"},
        {u"张三", u"密码 123456",
         "UserID=%E5%BC%A0%E4%B8%89&Upassword=%E5%AF%86%E7%A0%81%20123456"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(demo().clear());
        const UsercheckResult result =
            checkUser(QString::fromUtf16(c.user), QString::fromUtf16(c.pass));
        EXPECT_EQ(result.reply, UsercheckReply::Accepted) << result.text.toStdString();
        EXPECT_EQ(onlyRequest().body, c.body);
    }
}

// Keyword replies are matched as whole bodies, and whatever is no keyword counts as accepted, with
// the body kept as text. A wrong password and an unknown user give the same form, so the client
// can't tell them apart.
TEST_F(Exchanges, UsercheckReplyForms) {
    const QString path = kScripts + "usercheckvemoip81.php";
    EXPECT_EQ(checkUser("demo", "wrong").reply, UsercheckReply::WrongCredentials);
    EXPECT_EQ(checkUser("nobody", "x").reply, UsercheckReply::WrongCredentials);
    EXPECT_EQ(checkUser("expire", "expire123").reply, UsercheckReply::Expired);
    EXPECT_EQ(checkUser("useup", "useup123").reply, UsercheckReply::UsedUp);

    // The added line break makes this differ from the keyword, so the body is taken as account
    // information and handed on with the break still in it.
    ASSERT_TRUE(demo().fixed(path, "error\n"));
    const UsercheckResult lineBreak = checkUser("demo", "demo123");
    EXPECT_EQ(lineBreak.reply, UsercheckReply::Accepted);
    EXPECT_EQ(lineBreak.text, "error\n");

    // A body that is not UTF-8 is read as GB18030: "包月" in that code page.
    ASSERT_TRUE(demo().fixed(path, QByteArray("\xB0\xFC\xD4\xC2")));
    EXPECT_EQ(checkUser("demo", "demo123").text, QString("包月"));

    ASSERT_TRUE(demo().fixed(path, ""));
    EXPECT_EQ(checkUser("demo", "demo123").reply, UsercheckReply::NoAnswer);

    // A failed request must end in the same form as a reply without a body, and no text of the
    // error page may reach the caller.
    ASSERT_TRUE(demo().fail(path, 500));
    const UsercheckResult failed = checkUser("demo", "demo123");
    EXPECT_EQ(failed.reply, UsercheckReply::NoAnswer);
    EXPECT_TRUE(failed.text.isEmpty());
}

// Runs every language through both list calls, which differ only in the script name: id 2 with
// flush asks for flushvpnlistvemoip81_en.php, without it for vpnlistvemoip81_en.php. Both must
// return a document of the same shape.
TEST_F(Exchanges, LineListQueryAndDocument) {
    struct Case {
        int languageId;
        const char* suffix;
        const char16_t* area;
        const char16_t* line;
    } const cases[] = {
        {0, "", u"华东电信", u"上海电信1"},
        {2, "_en", u"East China Telecom", u"Shanghai Telecom 1"},
        {3, "_tw", u"華東電信", u"上海電信1"},
    };
    // The token depends on the user and password given here and not on the language, so one value
    // serves all cases.
    const QString viewToken = viewTokenOf("demo", "demo123");
    for (const Case& c : cases) {
        for (const bool flush : {false, true}) {
            SCOPED_TRACE(std::to_string(c.languageId) + (flush ? " flush" : ""));
            ASSERT_TRUE(demo().clear());
            context.ui.language = static_cast<Language>(c.languageId);
            const QString document =
                flush ? flushVpnList(account.hosts.main, viewToken, "demo", context.ui.language)
                      : vpnList(account.hosts.main, viewToken, "demo", context.ui.language);
            const RecordedRequest r = onlyRequest();
            EXPECT_EQ(r.method, "GET");
            // The doubled && between viewstr and viewuser is part of the expected request, as the
            // target is compared whole.
            EXPECT_EQ(r.target, QByteArray("/sysadmin/useradmin/") + (flush ? "flush" : "") +
                                    "vpnlistvemoip81" + c.suffix +
                                    ".php?viewstr=" + viewToken.toLatin1() + "&&viewuser=demo");

            // The areas of the document become sections and the line names their keys. Each value
            // holds comma-separated fields, the first of them an encoded address that can be read
            // only with the service settings.
            const LineStore store(document);
            EXPECT_EQ(store.sectionCount(), 3);
            const QString area = QString::fromUtf16(c.area);
            const auto fields = splitFive(store.value(area, QString::fromUtf16(c.line)), ",");
            EXPECT_EQ(decodeAddress(fields[0], context.env.service), "127.0.0.2");
            EXPECT_EQ(fields[1], "98%");
            EXPECT_EQ(fields[2], "1");
            EXPECT_EQ(fields[3], "1");
        }
    }
}

TEST_F(Exchanges, LineListForChineseUserAndWrongViewstr) {
    const QString list = vpnList(account.hosts.main, viewTokenOf("张三", "密码 123456"), "张三",
                                 context.ui.language);
    EXPECT_FALSE(list.isEmpty());
    // This has to be read before the next list call, which would leave two requests on record.
    EXPECT_TRUE(onlyRequest().target.endsWith("&&viewuser=%E5%BC%A0%E4%B8%89"));
    EXPECT_TRUE(vpnList(account.hosts.main, "00000000", "demo", context.ui.language).isEmpty());
}

// Walks the whole demo list, so a new line whose address can't be decoded, or the loss of the last
// line of some kind, shows up here.
TEST_F(Exchanges, EveryDemoLineKindAndAddressDecodes) {
    const LineStore store(
        vpnList(account.hosts.main, viewTokenOf("demo", "demo123"), "demo", context.ui.language));
    QStringList kinds;
    QStringList addresses;
    for (const QString& area : store.sectionNames()) {
        for (const auto& entry : store.entries(area)) {
            const auto fields = splitFive(entry.value.toString(), ",");
            kinds << fields[3];
            addresses << decodeAddress(fields[0], context.env.service);
        }
    }
    for (const char* kind : {"1", "2", "3", "4", "5", "6", "7"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    // An empty list would pass this loop unnoticed. The check on kinds above rules that out, since
    // each entry adds one kind and one address together.
    for (const QString& address : addresses)
        EXPECT_TRUE(address.startsWith("127.0.0.")) << address.toStdString();
}

TEST_F(Exchanges, IpcheckFormAndDialCredentials) {
    // demo/demo123 under the salts of config/service.ini, computed with hashlib.
    const QString checkCode = QStringLiteral("3a6c0f00085f3e09d7a5a6fec883df9e");
    struct Case {
        const char* serverAddress;
        DialCredentials expected;
    } const cases[] = {
        {"127.0.0.3", {DialOutcome::IssuedBoth, "vpnsh2", "Dial+Pw&2", false}},
        {"127.0.0.5", {DialOutcome::IssuedUser, "vpnbj1", "demo123", true}},
        {"127.0.0.7", {DialOutcome::OwnCredentials, "demo", "demo123", true}},
        {"127.0.0.11", {DialOutcome::NoUser, "", "demo123", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverAddress);
        ASSERT_TRUE(demo().clear());
        const QString reply =
            ipCheck(account.hosts.main, c.serverAddress, "demo", "demo123", checkCode);
        // The typed name and password go into the parser along with the reply, because it falls
        // back on them for the parts the service does not issue.
        const DialCredentials got = parseDialCredentials(reply, "demo", "demo123", settings());
        EXPECT_EQ(got.outcome, c.expected.outcome);
        EXPECT_EQ(got.user, c.expected.user);
        EXPECT_EQ(got.password, c.expected.password);
        EXPECT_EQ(got.ownCredentials, c.expected.ownCredentials);
        const RecordedRequest r = onlyRequest();
        expectPostHeaders(r);
        EXPECT_EQ(r.target, "/sysadmin/useradmin/ipcheckvemoip81.php");
        EXPECT_EQ(r.body, "serverip=" + QByteArray(c.serverAddress) +
                              "&username=demo&Upassword=demo123&checkcode=" + checkCode.toLatin1());
    }
}

// A service that can't be reached and one that refuses must stay distinct: the first gives
// NoAnswer, the second NoUser.
TEST_F(Exchanges, IpcheckWithoutAnswerDiffersFromNoUser) {
    ASSERT_TRUE(demo().fail(kScripts + "ipcheckvemoip81.php", 503));
    const QString none = ipCheck(account.hosts.main, "127.0.0.3", "demo", "demo123", "x");
    EXPECT_EQ(parseDialCredentials(none, "demo", "demo123", settings()).outcome,
              DialOutcome::NoAnswer);
    // Lifts the 503 set above, so that the next reply is the service's own.
    ASSERT_TRUE(demo().clear());
    // A wrong check code is refused with a text that yields no user.
    const QString refused = ipCheck(account.hosts.main, "127.0.0.3", "demo", "demo123", "0123");
    EXPECT_EQ(refused, "error");
    EXPECT_EQ(parseDialCredentials(refused, "demo", "demo123", settings()).outcome,
              DialOutcome::NoUser);
}

TEST_F(Exchanges, StatuscheckFormAndSessionLimit) {
    // The values stand in the order of the form fields checked below. The transfer count
    // 123456789012 is above 4294967295, so a 32-bit counter anywhere on the way to the form would
    // change the digits.
    StatusReport report{"127.0.0.3", "127.0.0.1",     "10.8.0.2", "20240611093001123",
                        "demo",      123456789012ULL, 42,         218000};
    EXPECT_EQ(statusCheck(account.hosts.main, report, serviceOf(context.env).limitAnswer),
              StatuscheckReply::Other);
    // Taken before the repeated reports below, while there is still just one request on record.
    const RecordedRequest r = onlyRequest();
    expectPostHeaders(r);
    EXPECT_EQ(r.target, "/sysadmin/useradmin/statuscheckvemoip81.php");
    EXPECT_EQ(r.body,
              "serverip=127.0.0.3&userpeerip=127.0.0.1&clientip=10.8.0.2&uniqueid=20240611093001123"
              "&username=demo&xmitdata=123456789012&recvdata=42&onlinetime=218000");

    // The demo data allows two sessions per account; a repeat of one does not count twice.
    EXPECT_EQ(statusCheck(account.hosts.main, report, serviceOf(context.env).limitAnswer),
              StatuscheckReply::Other);
    // The service tells sessions apart by this field alone here, as nothing else in the report
    // changes. The first id and this one fill the allowance of two, so the third id goes over it.
    report.uniqueId = "second";
    EXPECT_EQ(statusCheck(account.hosts.main, report, serviceOf(context.env).limitAnswer),
              StatuscheckReply::Other);
    report.uniqueId = "third";
    EXPECT_EQ(statusCheck(account.hosts.main, report, serviceOf(context.env).limitAnswer),
              StatuscheckReply::LimitReached);
    // The limit is counted per account: the id just refused is accepted again under another user
    // name.
    report.username = "short";
    EXPECT_EQ(statusCheck(account.hosts.main, report, serviceOf(context.env).limitAnswer),
              StatuscheckReply::Other);

    // The report is the one that was just accepted, so the change from Other to NoAnswer comes
    // from the failed request alone.
    ASSERT_TRUE(demo().fail(kScripts + "statuscheckvemoip81.php", 500));
    EXPECT_EQ(statusCheck(account.hosts.main, report, serviceOf(context.env).limitAnswer),
              StatuscheckReply::NoAnswer);
}

// A normal answer has the form Other and carries its text, which parseValidityReply() splits at
// the colon: 剩余天数:30 gives the label 剩余天数 and the days 30. The keyword replies are recognised
// before that step and have forms of their own.
TEST_F(Exchanges, DatecheckLanguagesAndForms) {
    // The English label is spelled as the service sends it, and the comparison is exact.
    struct Case {
        int languageId;
        const char* path;
        const char16_t* reply;
        const char16_t* label;
    } const cases[] = {
        {0, "/sysadmin/useradmin/datecheckvemoip81.php", u"剩余天数:30", u"剩余天数"},
        {2, "/sysadmin/useradmin/datecheckvemoip81_en.php", u"remaind day:30", u"remaind day"},
        {3, "/sysadmin/useradmin/datecheckvemoip81_tw.php", u"剩餘天數:30", u"剩餘天數"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageId);
        ASSERT_TRUE(demo().clear());
        context.ui.language = static_cast<Language>(c.languageId);
        const DatecheckResult result = checkDate("demo", "demo123");
        EXPECT_EQ(result.reply, DatecheckReply::Other);
        EXPECT_EQ(result.text, QString::fromUtf16(c.reply));
        const ValidityReply validity = parseValidityReply(result.text);
        EXPECT_EQ(validity.label, QString::fromUtf16(c.label));
        EXPECT_EQ(validity.days, "30");
        const RecordedRequest r = onlyRequest();
        expectPostHeaders(r);
        EXPECT_EQ(r.target, c.path);
        EXPECT_EQ(r.body, "UserID=demo&Upassword=demo123");
    }
    // The loop leaves the language at Traditional, so it is set again for the English text
    // expected next.
    context.ui.language = Language::English;
    EXPECT_EQ(checkDate("short", "short123").text, "remaind day:2");
    EXPECT_EQ(checkDate("expire", "expire123").reply, DatecheckReply::Expired);
    EXPECT_EQ(checkDate("useup", "useup123").reply, DatecheckReply::UsedUp);
    EXPECT_EQ(checkDate("demo", "bad").reply, DatecheckReply::Error);
}

// The exchange must work away from the main thread, with nothing but its arguments to go on.
TEST_F(Exchanges, IpshowRunsOnAWorkerThread) {
    // Copied before the thread starts, so the worker doesn't touch the account.
    const QString host = account.addressQueryHost;
    IpshowResult result;
    std::thread worker([&] { result = ipShow(host, "demo"); });
    // The worker writes result without a lock. Only after the join may this thread read it.
    worker.join();
    EXPECT_EQ(result.reply, IpshowReply::Address);
    EXPECT_EQ(result.address, "127.0.0.1");
    // The result hands back the same value that went out as secstr, so a caller can match the
    // reply to its request.
    EXPECT_EQ(result.secStr, "c486b5");
    const RecordedRequest r = onlyRequest();
    expectPostHeaders(r);
    EXPECT_EQ(r.target, "/sysadmin/useradmin/ipshowvemoip81.php");
    EXPECT_EQ(r.body, "secstr=c486b5&UserID=demo&appname=vemoip&appversion=8.1");
}

TEST_F(Exchanges, IpshowReplyForms) {
    const QString path = kScripts + "ipshowvemoip81.php";
    struct Case {
        const char* fixed;
        IpshowReply reply;
        const char* address;
    } const cases[] = {
        {"error", IpshowReply::Unknown, ""},
        {"", IpshowReply::Unknown, ""},
        {"error\n", IpshowReply::Address, ""},
        {"当前IP:10.1.2.3", IpshowReply::Address, "10.1.2.3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(demo().fixed(path, c.fixed));
        const IpshowResult result = ipShow(account.addressQueryHost, "demo");
        EXPECT_EQ(result.reply, c.reply) << c.fixed;
        EXPECT_EQ(result.address, c.address) << c.fixed;
    }
    ASSERT_TRUE(demo().clear());
    ASSERT_TRUE(demo().fail(path, 500));
    EXPECT_EQ(ipShow(account.addressQueryHost, "demo").reply, IpshowReply::Failed);
}

// Only the user name varies. The other values hold spaces, Chinese, brackets, a slash and an @, so
// that one form shows which characters are escaped: [1] is sent as %5B1%5D, while / and @ and the
// round brackets stay as they are. The values are positional and must follow the member order of
// Registration.
Registration registrationFor(const QString& user) {
    return {user,           "secret1",
            "secret1",      "张 三",
            "138 0000",     "a@b.c",
            "12345",        "北京 [1]",
            "S-1-5-21-1-2", "00-11-22-33-44-55",
            "pc1",          "Debian GNU/Linux 12 (64)"};
}

TEST_F(Exchanges, RegistrationFormGoesToTheRegistrationServerBeforeLogin) {
    // The service keeps what it registers, so a fixed name would be taken on the next run against
    // the same data. The time in milliseconds makes it new.
    const QString user = "reg" + QString::number(QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(
        user_self_new_save(registrationUrl(account, serviceOf(context.env)), registrationFor(user)),
        RegistrationReply::Registered);
    // Read before the second registration, which would add another request.
    const RecordedRequest r = onlyRequest();
    expectPostHeaders(r);
    EXPECT_EQ(r.target, "/sysadmin/useradmin/user_self_new_savevemoip81.php");
    EXPECT_EQ(r.body, "UserID=" + user.toLatin1() +
                          "&Upassword=secret1&Upassword2=secret1&User_True=%E5%BC%A0%20%E4%B8%89"
                          "&User_Mobile=138%200000&Email_Address=a@b.c&User_QQ=12345"
                          "&User_Address=%E5%8C%97%E4%BA%AC%20%5B1%5D&usersid=S-1-5-21-1-2"
                          "&usermac=00-11-22-33-44-55&userpcname=pc1"
                          "&userosname=Debian%20GNU/Linux%2012%20(64)");
    // The identical form again: the name now exists, which proves that the first call stored it.
    EXPECT_EQ(
        user_self_new_save(registrationUrl(account, serviceOf(context.env)), registrationFor(user)),
        RegistrationReply::NameTaken);
    EXPECT_EQ(checkUser(user, "secret1").reply, UsercheckReply::Accepted);
}

// Replies are compared whole, so ok registers while ok with a line break is Other. The canned
// bodies make the submitted name irrelevant, which is why the plain x will do.
TEST_F(Exchanges, RegistrationReplyFormsAndStoredUrl) {
    const QString path = kScripts + "user_self_new_savevemoip81.php";
    struct Case {
        const char* fixed;
        RegistrationReply reply;
    } const cases[] = {{"1", RegistrationReply::Closed},
                       {"2", RegistrationReply::NameTaken},
                       {"ok", RegistrationReply::Registered},
                       {"ok\n", RegistrationReply::Other}};
    for (const Case& c : cases) {
        ASSERT_TRUE(demo().fixed(path, c.fixed));
        EXPECT_EQ(user_self_new_save(registrationUrl(account, serviceOf(context.env)),
                                     registrationFor("x")),
                  c.reply)
            << c.fixed;
    }
    ASSERT_TRUE(demo().fail(path, 500));
    EXPECT_EQ(
        user_self_new_save(registrationUrl(account, serviceOf(context.env)), registrationFor("x")),
        RegistrationReply::NoAnswer);

    ASSERT_TRUE(demo().clear());
    // An address stored in the account takes precedence over the one built from the service
    // settings. The reply is of no interest here, only where the form went.
    account.registerUrl = demo().url("/elsewhere/register.php");
    user_self_new_save(registrationUrl(account, serviceOf(context.env)), registrationFor("x"));
    EXPECT_EQ(onlyRequest().target, "/elsewhere/register.php");
}

TEST_F(Exchanges, PasswordChangeFormAndEffect) {
    // A fresh account for each run, because the test changes its password and would spoil a shared
    // demo account for the other tests.
    const QString user = "pw" + QString::number(QDateTime::currentMSecsSinceEpoch());
    ASSERT_EQ(
        user_self_new_save(registrationUrl(account, serviceOf(context.env)), registrationFor(user)),
        RegistrationReply::Registered);
    // Drops the registration request, so that the password change below is the only one on record.
    // The new account itself stays.
    ASSERT_TRUE(demo().clear());

    // The refused change comes first and must leave the password alone; the next call still
    // succeeds with secret1 as the old one.
    EXPECT_EQ(mypass_save(passwordChangeUrl(account, serviceOf(context.env)),
                          {user, "wrong1", "newpass+&", "newpass+&"}),
              PasswordChangeReply::WrongCredentials);
    const RecordedRequest r = onlyRequest();
    expectPostHeaders(r);
    EXPECT_EQ(r.target, "/sysadmin/useradmin/mypass_savevemoip81.php");
    // The & at the end of the new password is sent unescaped and meets the separator, hence the &&
    // before Upassword2.
    EXPECT_EQ(r.body, "UserID=" + user.toLatin1() +
                          "&Upassword=wrong1&Upassword1=newpass+&&Upassword2=newpass+&");

    EXPECT_EQ(mypass_save(passwordChangeUrl(account, serviceOf(context.env)),
                          {user, "secret1", "newpass+&", "newpass+&"}),
              PasswordChangeReply::Changed);
    // Checks the effect and not just the reply: the new password logs in and the old one no longer
    // does.
    EXPECT_EQ(checkUser(user, "newpass+&").reply, UsercheckReply::Accepted);
    EXPECT_EQ(checkUser(user, "secret1").reply, UsercheckReply::WrongCredentials);

    ASSERT_TRUE(demo().fixed(kScripts + "mypass_savevemoip81.php", "ok\n"));
    EXPECT_EQ(
        mypass_save(passwordChangeUrl(account, serviceOf(context.env)), {user, "a", "b", "b"}),
        PasswordChangeReply::Other);
    ASSERT_TRUE(demo().fail(kScripts + "mypass_savevemoip81.php", 502));
    EXPECT_EQ(
        mypass_save(passwordChangeUrl(account, serviceOf(context.env)), {user, "a", "b", "b"}),
        PasswordChangeReply::NoAnswer);
}

TEST_F(Exchanges, BannerPagesArePlainHtml) {
    for (const char* page : {"top.htm", "maintop.htm", "news.htm"}) {
        // The test for <html shows that a page really arrived. Without it a failed fetch would
        // pass the script check, which looks only for something absent.
        const QString html = HeldText().fetch(demo().url(QString("/vemoipclient/") + page), false);
        EXPECT_TRUE(html.contains("<html")) << page;
        EXPECT_FALSE(html.contains("<script", Qt::CaseInsensitive)) << page;
    }
}

}  // namespace
}  // namespace vemo::test
