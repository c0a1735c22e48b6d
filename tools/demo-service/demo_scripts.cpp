/*
 * Answers requests by path and method the way the account service does, from the demo data and the
 * AccountBook. handle() strips folder and ".php", splits off the language and passes the base name
 * to script(), which picks the method for it. Those methods parse their form or query first and
 * reply 400 when its shape is wrong; refusals such as a bad password go out with status 200 and a
 * short word as the body. The handlers are const, yet registrations, password changes and status
 * reports alter the AccountBook, which does its own locking.
 */
#include "demo_scripts.h"

#include <QRegularExpression>
#include <optional>

#include "demo_encoders.h"
#include "demo_form.h"
#include "demo_tokens.h"

namespace vemo::demo {

namespace {

const QString kScriptFolder = QStringLiteral("/sysadmin/useradmin/");
const QString kPageFolder = QStringLiteral("/vemoipclient/");
// Only these names may carry a language suffix; on another script the suffix stays in the name,
// which then matches nothing.
const QStringList kLocalized{"usercheckvemoip81", "vpnlistvemoip81", "flushvpnlistvemoip81",
                             "datecheckvemoip81"};
const Texts kDaysLabel{QStringLiteral("剩余天数"), QStringLiteral("remaind day"),
                       QStringLiteral("剩餘天數")};

ScriptReply text(const QString& body) {
    return {200, body.toUtf8()};
}
ScriptReply badRequest(const QString& why) {
    return {400, ("bad request: " + why).toUtf8()};
}
ScriptReply notFound() {
    return {404, "not found"};
}

// base name and language of a script file name such as "usercheckvemoip81_en".
std::pair<QString, Lang> splitLanguage(const QString& name) {
    for (const auto& [suffix, lang] : {std::pair{QStringLiteral("_en"), Lang::English},
                                       {QStringLiteral("_tw"), Lang::Traditional}}) {
        // Both suffixes are three characters long. "usercheckvemoip81_en" gives
        // "usercheckvemoip81" and English, while "ipcheckvemoip81_en" comes back whole. The
        // minimum covers names shorter than three characters.
        const QString base = name.chopped(std::min<qsizetype>(name.size(), 3));
        if (name.endsWith(suffix) && kLocalized.contains(base)) return {base, lang};
    }
    return {name, Lang::Simplified};
}

// ASCII letters and digits only, at least one.
bool isUserName(const QString& name) {
    static const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]+$"));
    return alnum.match(name).hasMatch();
}

}  // namespace

Scripts::Scripts(const ServiceSettings& service, const DemoData& data, AccountBook* accounts,
                 Identity identity)
    : m_service(service), m_data(data), m_accounts(accounts), m_identity(std::move(identity)) {}

ScriptReply Scripts::handle(const ScriptRequest& request) const {
    const QString path = QString::fromUtf8(request.path);
    if (path.startsWith(kPageFolder)) return page(path.mid(kPageFolder.size()));
    if (!path.startsWith(kScriptFolder) || !path.endsWith(".php")) return notFound();
    // Drops the four characters of ".php", whose presence the line above has checked.
    const QString name = path.mid(kScriptFolder.size()).chopped(4);
    const auto [base, lang] = splitLanguage(name);
    return script(base, lang, request);
}

ScriptReply Scripts::script(const QString& base, Lang lang, const ScriptRequest& request) const {
    // HEAD is treated as GET and gets the same reply, body included.
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (base == QLatin1String("netcheckvemoip81")) {
        return get ? ScriptReply{200, discoveryAnswer(request.remoteAddress)}
                   : badRequest("GET only");
    }
    if (base == QLatin1String("vpnlistvemoip81") || base == QLatin1String("flushvpnlistvemoip81")) {
        return get ? vpnList(request, lang) : badRequest("GET only");
    }
    // The GET scripts are dealt with above, so what is left takes POST only. With another method,
    // a name ending in "vemoip81" gets a 400 whether or not such a script exists; other names get
    // a 404.
    if (request.method != "POST") {
        return base.endsWith("vemoip81") ? badRequest("POST only") : notFound();
    }
    if (base == QLatin1String("usercheckvemoip81")) return userCheck(request, lang);
    if (base == QLatin1String("datecheckvemoip81")) return dateCheck(request, lang);
    if (base == QLatin1String("ipcheckvemoip81")) return ipCheck(request);
    if (base == QLatin1String("statuscheckvemoip81")) return statusCheck(request);
    if (base == QLatin1String("ipshowvemoip81")) return ipShow(request);
    if (base == QLatin1String("user_self_new_savevemoip81")) return registration(request);
    if (base == QLatin1String("mypass_savevemoip81")) return passwordChange(request);
    return notFound();
}

// For peer P, direct address D, version 8.1, update mode 1, own host and port H and flag 1 the
// answer is "P-D|8.1-1-0-0-H|H|(URL)|1", where URL is the download page on H. Naming itself in
// these places keeps the client's further requests on this service.
QByteArray Scripts::discoveryAnswer(const QString& peer) const {
    const QString self = m_identity.hostPort;
    const QString answer = peer + "-" + m_data.directIp + "|" + m_identity.version + "-" +
                           m_identity.updateMode + "-0-0-" + self + "|" + self + "|(http://" +
                           self + kPageFolder + "download.htm)|" + m_data.changeIpFlag;
    return answer.toUtf8();
}

ScriptReply Scripts::userCheck(const ScriptRequest& request, Lang lang) const {
    const auto form = readOrderedForm(request.body, {"UserID", "Upassword"});
    if (!form) return badRequest("expected UserID, Upassword");
    const auto account = m_accounts->check(form->at(0), form->at(1));
    // An unknown user and a wrong password give the same answer.
    if (!account) return text("error");
    // The state word is itself the reply, which is why loading accepts only a fixed set of them.
    if (account->state != QLatin1String("normal")) return text(account->state);
    const QString& info = textIn(account->info, lang);
    return text(info.isEmpty() ? "user " + account->user : info);
}

// Writes an INI-like text with one "[area]" heading per area and below it "name=ADDRESS,100%,1,1"
// for each of its lines, in the order of the data file and with CRLF ends. An area without lines
// still gets its heading.
QByteArray Scripts::lineList(Lang lang) const {
    QByteArray document;
    for (const DemoArea& area : m_data.areas) {
        document += "[" + textIn(area.names, lang).toUtf8() + "]\r\n";
        for (const DemoLine& line : m_data.lines) {
            if (line.areaId != area.id) continue;
            // The encoders work on one byte per character, hence bytesAsText() first.
            const QString address =
                encodeAddress(bytesAsText(line.address), m_service.addressSchedule);
            document += (textIn(line.names, lang) + "=" + address + "," + line.rate + "," +
                         line.l2tp + "," + line.kind + "\r\n")
                            .toUtf8();
        }
    }
    return document;
}

// The query is cut by its two fixed markers, as the double "&" does not fit readOrderedForm(). For
// "viewstr=abc&&viewuser=demo" the cut is at 11, the token is the 3 bytes from 8 and the user
// starts at 22.
ScriptReply Scripts::vpnList(const ScriptRequest& request, Lang lang) const {
    static const QByteArray lead = "viewstr=";
    static const QByteArray middle = "&&viewuser=";
    const qsizetype cut = request.query.indexOf(middle);
    // The lead holds no "&", so after this test the cut is at least 8 and the token length below
    // cannot be negative.
    if (!request.query.startsWith(lead) || cut < 0)
        return badRequest("expected ?viewstr=&&viewuser=");
    const auto viewToken = percentDecode(request.query.mid(lead.size(), cut - lead.size()));
    const auto user = percentDecode(request.query.mid(cut + middle.size()));
    if (!viewToken || !user) return badRequest("broken encoding");
    const auto account = m_accounts->find(*user);
    // The token is computed afresh from the stored password, so the book's current password
    // counts. A mismatch gives an empty list with status 200, not an error word.
    if (!account || viewTokenFor(account->user, account->password) != *viewToken) return text("");
    return {200, lineList(lang)};
}

QByteArray Scripts::dialAnswer(const DemoLine& line) const {
    const QString user = encodeDialUser(bytesAsText(line.dialUser));
    // "own" sends the fixed text from the service settings; dial_user and dial_password of the
    // line are not used then.
    if (line.ipCheck == QLatin1String("own")) return m_service.ownCredentials.toUtf8();
    if (line.ipCheck == QLatin1String("issued")) {
        const QString password = encodePassword(bytesAsText(line.dialPassword),
                                                m_service.passwordSchedule, m_service.passwordDrop);
        // The user goes before separator1 here, but after separator2 in the user-only form below,
        // so the separator tells the two apart.
        return (user + m_service.separator1 + password).toUtf8();
    }
    // The piece before the separator must not be empty, or the split would skip it.
    if (line.ipCheck == QLatin1String("issued-user"))
        return ("0" + m_service.separator2 + user).toUtf8();
    // Reached for "unknown", the one mode left of the four that readLine() lets through. The text
    // holds no issued user name.
    return "unknown";
}

// Password, check code and server address are tested in this order, and failing any of them gives
// the same "error".
ScriptReply Scripts::ipCheck(const ScriptRequest& request) const {
    const auto form =
        readOrderedForm(request.body, {"serverip", "username", "Upassword", "checkcode"});
    if (!form) return badRequest("expected serverip, username, Upassword, checkcode");
    const auto& [serverAddress, user, password, checkCode] =
        std::tie(form->at(0), form->at(1), form->at(2), form->at(3));
    if (!m_accounts->check(user, password)) return text("error");
    if (checkCode != checkCodeFor(user, password, m_service)) return text("error");
    for (const DemoLine& line : m_data.lines) {
        // Compares the address as text with the one in the data file; when two lines share an
        // address, the first decides the answer.
        if (line.address == serverAddress) return {200, dialAnswer(line)};
    }
    return text("error");
}

ScriptReply Scripts::statusCheck(const ScriptRequest& request) const {
    const auto form =
        readOrderedForm(request.body, {"serverip", "userpeerip", "clientip", "uniqueid", "username",
                                       "xmitdata", "recvdata", "onlinetime"});
    if (!form) return badRequest("expected the eight status fields");
    const QString& user = form->at(4);
    // The form carries no password, so the user name alone selects the account.
    const auto account = m_accounts->find(user);
    if (!account) return text("error");
    // Answered before reportSession(), so the reports of such an account are not recorded.
    if (account->overLimit) return text(m_service.limitAnswer);
    // The session is recorded before the limit is tested, so a refused one counts too. With a
    // limit of 2, the third distinct uniqueid within the window gets the limit answer, and so do
    // the first two when they report again while all three are recent.
    const int sessions = m_accounts->reportSession(user, form->at(3), AccountBook::Clock::now());
    return text(sessions > m_data.sessionLimit ? m_service.limitAnswer : "ok");
}

ScriptReply Scripts::dateCheck(const ScriptRequest& request, Lang lang) const {
    const auto form = readOrderedForm(request.body, {"UserID", "Upassword"});
    if (!form) return badRequest("expected UserID, Upassword");
    const auto account = m_accounts->check(form->at(0), form->at(1));
    if (!account) return text("error");
    if (account->validity != QLatin1String("normal")) return text(account->validity);
    // An English request for an account with 2 days left gets "remaind day:2".
    return text(textIn(kDaysLabel, lang) + ":" + QString::number(account->days));
}

ScriptReply Scripts::ipShow(const ScriptRequest& request) const {
    const auto form = readOrderedForm(request.body, {"secstr", "UserID", "appname", "appversion"});
    if (!form) return badRequest("expected secstr, UserID, appname, appversion");
    // Only the match between secstr and UserID is tested; the user need not have an account.
    if (form->at(0) != secStrFor(form->at(1))) return text("error");
    return text("ip:" + request.remoteAddress);
}

// Replies "1" when registration is closed, "failed" for an unsuitable name or password, "2" when
// the name is taken and "ok" once the account is stored. Closed comes first, so the fields are not
// judged then.
ScriptReply Scripts::registration(const ScriptRequest& request) const {
    const auto form =
        readOrderedForm(request.body, {"UserID", "Upassword", "Upassword2", "User_True",
                                       "User_Mobile", "Email_Address", "User_QQ", "User_Address",
                                       "usersid", "usermac", "userpcname", "userosname"});
    if (!form) return badRequest("expected the twelve registration fields");
    if (!m_data.registrationOpen) return text("1");
    const QString& user = form->at(0);
    // The password needs six characters and an equal repetition; the personal and machine fields
    // must be present but are not looked at.
    if (!isUserName(user) || form->at(1).size() < 6 || form->at(1) != form->at(2)) {
        return text("failed");
    }
    DemoAccount account;
    account.user = user;
    account.password = form->at(1);
    account.state = QStringLiteral("normal");
    account.days = m_data.newAccountDays;
    account.info = {"新用户 " + user, "new user " + user, "新用戶 " + user};
    // add() tests the name and stores the account under one lock, so of two simultaneous
    // registrations of a name just one gets "ok".
    return text(m_accounts->add(account) ? "ok" : "2");
}

ScriptReply Scripts::passwordChange(const ScriptRequest& request) const {
    const auto form =
        readOrderedForm(request.body, {"UserID", "Upassword", "Upassword1", "Upassword2"});
    if (!form) return badRequest("expected UserID, Upassword, Upassword1, Upassword2");
    // Judges the new password only, before the account is looked up; an unknown user or a wrong
    // old password gives "1" below.
    if (form->at(2).size() < 6 || form->at(2) != form->at(3)) return text("failed");
    return text(m_accounts->changePassword(form->at(0), form->at(1), form->at(2)) ? "ok" : "1");
}

// The name is compared whole, so subfolders and other files under the page folder end in a 404.
ScriptReply Scripts::page(const QString& name) const {
    static const std::pair<const char*, const char*> pages[] = {
        {"top.htm", "vemoip demo service: log in with demo / demo123"},
        {"maintop.htm", "vemoip demo service: pick an area and a line, then connect"},
        {"news.htm", "News: the demo lines are loopback addresses 127.0.0.x"},
        {"download.htm", "The demo service has no newer client to download"},
    };
    for (const auto& [file, line] : pages) {
        if (name != QLatin1String(file)) continue;
        const QByteArray html = QByteArray(
                                    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                    "<title>vemoip</title></head>\n<body><p>") +
                                line + "</p></body></html>\n";
        // Sets the content type explicitly, which the script replies leave at the default of
        // ScriptReply.
        return {200, html, "text/html; charset=utf-8"};
    }
    return notFound();
}

}  // namespace vemo::demo
