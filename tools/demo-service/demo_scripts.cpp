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
const QStringList kLocalized{"usercheckvemoip81", "vpnlistvemoip81", "flushvpnlistvemoip81",
                             "datecheckvemoip81"};
const Texts kDaysLabel{QStringLiteral("剩余天数"), QStringLiteral("remaind day"),
                       QStringLiteral("剩餘天數")};

ScriptReply text(const QString& body) {
    return {200, body.toUtf8()};
}
ScriptReply badrequest(const QString& why) {
    return {400, ("bad request: " + why).toUtf8()};
}
ScriptReply notfound() {
    return {404, "not found"};
}

// base name and language of a script file name such as "usercheckvemoip81_en".
std::pair<QString, Lang> splitlanguage(const QString& name) {
    for (const auto& [suffix, lang] : {std::pair{QStringLiteral("_en"), Lang::English},
                                       {QStringLiteral("_tw"), Lang::Traditional}}) {
        const QString base = name.chopped(std::min<qsizetype>(name.size(), 3));
        if (name.endsWith(suffix) && kLocalized.contains(base)) return {base, lang};
    }
    return {name, Lang::Simplified};
}

bool isusername(const QString& name) {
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
    if (!path.startsWith(kScriptFolder) || !path.endsWith(".php")) return notfound();
    const QString name = path.mid(kScriptFolder.size()).chopped(4);
    const auto [base, lang] = splitlanguage(name);
    return script(base, lang, request);
}

ScriptReply Scripts::script(const QString& base, Lang lang, const ScriptRequest& request) const {
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (base == QLatin1String("netcheckvemoip81")) {
        return get ? ScriptReply{200, discoveryanswer(request.remoteaddr)} : badrequest("GET only");
    }
    if (base == QLatin1String("vpnlistvemoip81") || base == QLatin1String("flushvpnlistvemoip81")) {
        return get ? vpnlist(request, lang) : badrequest("GET only");
    }
    if (request.method != "POST") {
        return base.endsWith("vemoip81") ? badrequest("POST only") : notfound();
    }
    if (base == QLatin1String("usercheckvemoip81")) return usercheck(request, lang);
    if (base == QLatin1String("datecheckvemoip81")) return datecheck(request, lang);
    if (base == QLatin1String("ipcheckvemoip81")) return ipcheck(request);
    if (base == QLatin1String("statuscheckvemoip81")) return statuscheck(request);
    if (base == QLatin1String("ipshowvemoip81")) return ipshow(request);
    if (base == QLatin1String("user_self_new_savevemoip81")) return registration(request);
    if (base == QLatin1String("mypass_savevemoip81")) return passwordchange(request);
    return notfound();
}

QByteArray Scripts::discoveryanswer(const QString& peer) const {
    const QString self = m_identity.hostport;
    const QString answer = peer + "-" + m_data.directIp + "|" + m_identity.version + "-" +
                           m_identity.updateMode + "-0-0-" + self + "|" + self + "|(http://" +
                           self + kPageFolder + "download.htm)|" + m_data.changeIpFlag;
    return answer.toUtf8();
}

ScriptReply Scripts::usercheck(const ScriptRequest& request, Lang lang) const {
    const auto form = readorderedform(request.body, {"UserID", "Upassword"});
    if (!form) return badrequest("expected UserID, Upassword");
    const auto account = m_accounts->check(form->at(0), form->at(1));
    if (!account) return text("error");
    if (account->state != QLatin1String("normal")) return text(account->state);
    const QString& info = intext(account->info, lang);
    return text(info.isEmpty() ? "user " + account->user : info);
}

QByteArray Scripts::linelist(Lang lang) const {
    QByteArray document;
    for (const DemoArea& area : m_data.areas) {
        document += "[" + intext(area.names, lang).toUtf8() + "]\r\n";
        for (const DemoLine& line : m_data.lines) {
            if (line.areaId != area.id) continue;
            const QString address =
                encodeaddr(bytesastext(line.address), m_service.addressSchedule);
            document += (intext(line.names, lang) + "=" + address + "," + line.rate + "," +
                         line.l2tp + "," + line.kind + "\r\n")
                            .toUtf8();
        }
    }
    return document;
}

ScriptReply Scripts::vpnlist(const ScriptRequest& request, Lang lang) const {
    static const QByteArray lead = "viewstr=";
    static const QByteArray middle = "&&viewuser=";
    const qsizetype cut = request.query.indexOf(middle);
    if (!request.query.startsWith(lead) || cut < 0)
        return badrequest("expected ?viewstr=&&viewuser=");
    const auto viewstr = percentdecode(request.query.mid(lead.size(), cut - lead.size()));
    const auto user = percentdecode(request.query.mid(cut + middle.size()));
    if (!viewstr || !user) return badrequest("broken encoding");
    const auto account = m_accounts->find(*user);
    if (!account || viewstrfor(account->user, account->password) != *viewstr) return text("");
    return {200, linelist(lang)};
}

QByteArray Scripts::dialanswer(const DemoLine& line) const {
    const QString user = encodedialuser(bytesastext(line.dialUser));
    if (line.ipcheck == QLatin1String("own")) return m_service.ownCredentials.toUtf8();
    if (line.ipcheck == QLatin1String("issued")) {
        const QString password = encodepass(bytesastext(line.dialPassword),
                                            m_service.passwordSchedule, m_service.passwordDrop);
        return (user + m_service.separator1 + password).toUtf8();
    }
    // The piece before the separator must not be empty, or the split would skip it.
    if (line.ipcheck == QLatin1String("issued-user"))
        return ("0" + m_service.separator2 + user).toUtf8();
    return "unknown";
}

ScriptReply Scripts::ipcheck(const ScriptRequest& request) const {
    const auto form =
        readorderedform(request.body, {"serverip", "username", "Upassword", "checkcode"});
    if (!form) return badrequest("expected serverip, username, Upassword, checkcode");
    const auto& [serverip, user, password, checkcode] =
        std::tie(form->at(0), form->at(1), form->at(2), form->at(3));
    if (!m_accounts->check(user, password)) return text("error");
    if (checkcode != checkcodefor(user, password, m_service)) return text("error");
    for (const DemoLine& line : m_data.lines) {
        if (line.address == serverip) return {200, dialanswer(line)};
    }
    return text("error");
}

ScriptReply Scripts::statuscheck(const ScriptRequest& request) const {
    const auto form =
        readorderedform(request.body, {"serverip", "userpeerip", "clientip", "uniqueid", "username",
                                       "xmitdata", "recvdata", "onlinetime"});
    if (!form) return badrequest("expected the eight status fields");
    const QString& user = form->at(4);
    const auto account = m_accounts->find(user);
    if (!account) return text("error");
    if (account->overLimit) return text(m_service.limitAnswer);
    const int sessions = m_accounts->reportsession(user, form->at(3), AccountBook::Clock::now());
    return text(sessions > m_data.sessionLimit ? m_service.limitAnswer : "ok");
}

ScriptReply Scripts::datecheck(const ScriptRequest& request, Lang lang) const {
    const auto form = readorderedform(request.body, {"UserID", "Upassword"});
    if (!form) return badrequest("expected UserID, Upassword");
    const auto account = m_accounts->check(form->at(0), form->at(1));
    if (!account) return text("error");
    if (account->validity != QLatin1String("normal")) return text(account->validity);
    return text(intext(kDaysLabel, lang) + ":" + QString::number(account->days));
}

ScriptReply Scripts::ipshow(const ScriptRequest& request) const {
    const auto form = readorderedform(request.body, {"secstr", "UserID", "appname", "appversion"});
    if (!form) return badrequest("expected secstr, UserID, appname, appversion");
    if (form->at(0) != secstrfor(form->at(1))) return text("error");
    return text("ip:" + request.remoteaddr);
}

ScriptReply Scripts::registration(const ScriptRequest& request) const {
    const auto form =
        readorderedform(request.body, {"UserID", "Upassword", "Upassword2", "User_True",
                                       "User_Mobile", "Email_Address", "User_QQ", "User_Address",
                                       "usersid", "usermac", "userpcname", "userosname"});
    if (!form) return badrequest("expected the twelve registration fields");
    if (!m_data.registrationOpen) return text("1");
    const QString& user = form->at(0);
    if (!isusername(user) || form->at(1).size() < 6 || form->at(1) != form->at(2)) {
        return text("failed");
    }
    DemoAccount account;
    account.user = user;
    account.password = form->at(1);
    account.state = QStringLiteral("normal");
    account.days = m_data.newAccountDays;
    account.info = {"新用户 " + user, "new user " + user, "新用戶 " + user};
    return text(m_accounts->add(account) ? "ok" : "2");
}

ScriptReply Scripts::passwordchange(const ScriptRequest& request) const {
    const auto form =
        readorderedform(request.body, {"UserID", "Upassword", "Upassword1", "Upassword2"});
    if (!form) return badrequest("expected UserID, Upassword, Upassword1, Upassword2");
    if (form->at(2).size() < 6 || form->at(2) != form->at(3)) return text("failed");
    return text(m_accounts->changepassword(form->at(0), form->at(1), form->at(2)) ? "ok" : "1");
}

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
        return {200, html, "text/html; charset=utf-8"};
    }
    return notfound();
}

}  // namespace vemo::demo
