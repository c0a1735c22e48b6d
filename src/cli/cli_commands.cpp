/*
 * Runs the login, lines, test and status commands and turns each result into an exit code. login
 * signs in and remembers the account; lines and test sign in again with that remembered login,
 * download its line list and pick their areas from it. status needs no account: it asks the
 * running owner of the tunnel first and the helper second. Results go to standard output as text
 * or JSON, messages and progress to standard error, so the output can be piped. Helpers that fail
 * write their message themselves and pass the exit code up.
 */
#include "cli/cli_commands.h"

#include <unistd.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "account/account_session.h"
#include "cli/cli_control.h"
#include "cli/cli_latency.h"
#include "cli/cli_saved_login.h"
#include "cli/cli_sign_in.h"
#include "cli/cli_terminal.h"
#include "cli/cli_texts.h"
#include "lines/line_fill.h"
#include "lines/line_list_download.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "platform/helperbus/helper_client.h"

namespace vemo::cli {

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void printJson(const QJsonObject& object) {
    print(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

// ---- login ----

Exit signInFailure(const SignIn& result) {
    complain(result.message);
    // Only a missing answer counts as unreachable; each other refusal is a login failure. Call
    // this just for a result that was not accepted.
    return result.outcome == SignInOutcome::NoAnswer ? Exit::Unreachable : Exit::Login;
}

// The user to log in: the one named, else the remembered one, else asked on the terminal.
std::optional<QString> loginUser(const RunContext& run, const CommandLine& line,
                                 const std::optional<SavedLogin>& saved) {
    if (!line.user.isEmpty()) return line.user;
    if (saved) return saved->user;
    // Without a terminal, standard input may carry the password as its one line, so the user name
    // is not read from it; the caller reports the missing name.
    if (!standardInputIsTerminal()) return std::nullopt;
    return readInputLine(userPromptText(run.language), false);
}

// A user named on the command line gives the password anew (a changed password can replace
// the remembered one); otherwise the remembered password, while it still opens.
std::optional<QString> loginPassword(const RunContext& run, const CommandLine& line,
                                     const QString& user, const std::optional<SavedLogin>& saved) {
    // A user typed at the prompt has no saved login behind it and falls through to the password
    // question, as does a remembered user whose password is empty.
    if (line.user.isEmpty() && saved && saved->user == user && !saved->password.isEmpty())
        return saved->password;
    return readInputLine(passwordPromptText(run.language, printable(user)), true);
}

// ---- lines ----

struct ListedLine {
    // Filled by position in listArea, name first and address second: swapping these two strings
    // would still compile.
    QString name;
    QString address;
    bool l2tp = false;
};

struct ListedArea {
    QString name;
    std::vector<ListedLine> lines;
};

// The areas in document order, each once (a repeated area reads as its first, as in the
// window's combo).
QStringList distinctAreas(const LineStore& store) {
    QStringList areas = store.sectionNames();
    areas.removeDuplicates();
    return areas;
}

ListedArea listArea(const RunContext& run, const LineStore& store, const QString& area) {
    // Read in English for the L2TP column's "yes": the words are not shown here.
    const LineFill fill = collectLines(store, area, QString(), {run.service, Language::English});
    ListedArea listed{area, {}};
    for (const auto& record : fill.records)
        listed.lines.push_back({record->name, record->ip, record->l2tpStatus == u"yes"});
    // A broken line is only reported: the records collected are still listed and the command still
    // ends with success.
    if (fill.broken()) complain(brokenLineText(run.language, area, *fill.brokenLine));
    return listed;
}

QJsonArray protocolsJson(const ListedLine& line) {
    QJsonArray protocols{QStringLiteral("PPTP")};
    if (line.l2tp) protocols.append(QStringLiteral("L2TP"));
    return protocols;
}

// Names go in as they are, since the JSON writer escapes control characters itself; the text form
// passes them through printable instead.
void printAreasJson(const std::vector<ListedArea>& areas) {
    QJsonArray list;
    for (const ListedArea& area : areas) {
        QJsonArray lines;
        for (const ListedLine& line : area.lines)
            lines.append(QJsonObject{{QStringLiteral("name"), line.name},
                                     {QStringLiteral("address"), line.address},
                                     {QStringLiteral("protocols"), protocolsJson(line)}});
        list.append(
            QJsonObject{{QStringLiteral("name"), area.name}, {QStringLiteral("lines"), lines}});
    }
    printJson(QJsonObject{{QStringLiteral("areas"), list}});
}

void printAreasText(const std::vector<ListedArea>& areas) {
    QString text;
    for (const ListedArea& area : areas) {
        text += printable(area.name) + QLatin1Char('\n');
        for (const ListedLine& line : area.lines) {
            const QString protocols =
                line.l2tp ? QStringLiteral("PPTP L2TP") : QStringLiteral("PPTP");
            // One arg call with three texts: with chained calls, a line named '50%2' would have
            // its %2 replaced by the address.
            text += QStringLiteral("  %1\t%2\t%3\n")
                        .arg(printable(line.name), printable(line.address), protocols);
        }
    }
    print(stdout, text);
}

// The saved login signed in afresh: the session the line list needs (its main host and view
// token) is the one a login makes.
std::optional<AccountSession> savedSession(const RunContext& run, Exit* failure) {
    // Nothing is asked for here: without a remembered password the command ends with a message
    // that a login is needed. failure is written on each path that returns none.
    const std::optional<SavedLogin> saved = readSavedLogin(run.registry, run.secrets);
    if (!saved || saved->password.isEmpty()) {
        complain(loginNeededText(run.language));
        *failure = Exit::Login;
        return std::nullopt;
    }
    const SignIn result = signIn(*run.service, saved->user, saved->password, run.language);
    if (result.outcome != SignInOutcome::Accepted) {
        *failure = signInFailure(result);
        return std::nullopt;
    }
    return result.session;
}

// The line list of the saved login's account; none, with the exit code in failure, when there
// is no usable list.
std::shared_ptr<LineStore> savedLineList(const RunContext& run, Exit* failure) {
    const std::optional<AccountSession> session = savedSession(run, failure);
    if (!session) return nullptr;
    const DownloadedLineList list =
        downloadLineList(LineListRequest::Login, *session, session->userName, run.language);
    if (list.store->oversized()) {
        complain(lineListTooLargeText(run.language, LineStore::maxItems));
        *failure = Exit::Unreachable;
        return nullptr;
    }
    if (list.store->isEmpty()) {
        complain(lineListUnavailableText(run.language));
        *failure = Exit::Unreachable;
        return nullptr;
    }
    return list.store;
}

bool knownArea(const RunContext& run, const QStringList& areas, const QString& area) {
    if (areas.contains(area)) return true;
    complain(unknownAreaText(run.language, area));
    return false;
}

// ---- test ----

QJsonValue delayJson(const LineLatency& latency) {
    // null keeps an unmeasured line apart from a delay of 0 ms.
    return latency.measured() ? QJsonValue(latency.delayMs) : QJsonValue(QJsonValue::Null);
}

void printPassJson(const QString& area, const LatencyPass& pass) {
    QJsonArray lines;
    for (const MeasuredLine& line : pass)
        lines.append(QJsonObject{
            {QStringLiteral("name"), line.name},
            {QStringLiteral("address"), line.ip},
            {QStringLiteral("state"), QLatin1String(latencyStateName(line.latency.state))},
            {QStringLiteral("delayMs"), delayJson(line.latency)},
            {QStringLiteral("lost"), line.latency.lost}});
    // When there is no fastest line the key is still written, as null, so the document keeps its
    // shape.
    const std::optional<MeasuredLine> fastest = fastestLine(pass);
    printJson(QJsonObject{
        {QStringLiteral("area"), area},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("fastest"), fastest ? QJsonValue(fastest->name) : QJsonValue::Null}});
}

// The latency texts are the line tree's, in the language of the run.
void printPassText(const RunContext& run, const QString& area, const LatencyPass& pass) {
    QString text = printable(area) + QLatin1Char('\n');
    for (const MeasuredLine& line : pass)
        text += QStringLiteral("  %1\t%2\n")
                    .arg(printable(line.name), printable(latencyText(line.latency, run.language)));
    print(stdout, text);
}

// ---- status ----

struct TunnelState {
    // runStatus fills this by position, once from the running owner's answer and once from the
    // helper's, so the field order must stay in step with both.
    bool up = false;
    QString line;
    QString interfaceName;
    qint64 upSince = 0;  // seconds since the epoch; 0 when down
};

QString upSinceText(qint64 seconds) {
    // Written in UTC with a trailing Z, whatever the local zone: 86400 gives 1970-01-02T00:00:00Z.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

void printState(const RunContext& run, const TunnelState& state, bool json) {
    if (json) {
        // The four keys are present in either state; upSince is null when the tunnel is down or
        // its start time is not above 0.
        printJson(
            QJsonObject{{QStringLiteral("connected"), state.up},
                        {QStringLiteral("line"), state.line},
                        {QStringLiteral("interface"), state.interfaceName},
                        {QStringLiteral("upSince"), state.up && state.upSince > 0
                                                        ? QJsonValue(upSinceText(state.upSince))
                                                        : QJsonValue(QJsonValue::Null)}});
        return;
    }
    print(stdout,
          (state.up ? connectedText(run.language, printable(state.line),
                                    printable(state.interfaceName), upSinceText(state.upSince))
                    : notConnectedText(run.language)) +
              QLatin1Char('\n'));
}

}  // namespace

void complain(const QString& text) {
    // Line by line: a message may have lines of its own, a server's text none.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = printable(line);
    // Joining the lines again keeps the message's own line breaks; the program name stands only
    // before the first line.
    print(stderr, QStringLiteral("vemoipclient-cli: %1\n").arg(lines.join(QLatin1Char('\n'))));
}

// Finds a user, then a password, then signs in, and stops at the first step that fails. The login
// is remembered only after it was accepted, so a mistyped password does not replace a working one.
Exit runLogin(const RunContext& run, const CommandLine& line) {
    const std::optional<SavedLogin> saved = readSavedLogin(run.registry, run.secrets);
    const std::optional<QString> user = loginUser(run, line, saved);
    // trimmed() serves this test only: a name with spaces around it is passed on as typed.
    if (!user || user->trimmed().isEmpty()) {
        complain(emptyUserText(run.language));
        return Exit::Login;
    }
    std::optional<QString> password = loginPassword(run, line, *user, saved);
    if (!password) {
        complain(noPasswordInputText(run.language));
        return Exit::Login;
    }
    if (password->isEmpty()) {
        complain(emptyPasswordText(run.language));
        return Exit::Login;
    }
    const SignIn result = signIn(*run.service, *user, *password, run.language);
    password->fill(QChar(0));
    if (result.outcome != SignInOutcome::Accepted) return signInFailure(result);
    if (!result.notice.isEmpty()) complain(result.notice);
    // Failing to remember is a message, not a failure: the sign-in itself succeeded, so the exit
    // code stays Ok.
    if (!rememberLogin(run.registry, run.secrets, result.session.userName, result.session.password))
        complain(passwordNotRememberedText(run.language));
    print(stdout, printable(signedInText(run.language, result.session.userName,
                                         result.session.accountInfo)) +
                      QLatin1Char('\n'));
    return Exit::Ok;
}

Exit runLines(const RunContext& run, const CommandLine& line) {
    Exit failure = Exit::Ok;
    const std::shared_ptr<LineStore> store = savedLineList(run, &failure);
    // savedLineList has set failure on each path that gives no list, so the initial Ok is not
    // returned here.
    if (!store) return failure;
    QStringList areas = distinctAreas(*store);
    if (!line.area.isEmpty()) {
        if (!knownArea(run, areas, line.area)) return Exit::NotFound;
        areas = QStringList{line.area};
    }
    std::vector<ListedArea> listed;
    // The areas are all collected before printing starts, so broken-line messages come first and
    // the JSON stays one document. as_const keeps the loop from detaching the list.
    for (const QString& area : std::as_const(areas)) listed.push_back(listArea(run, *store, area));
    if (line.json)
        printAreasJson(listed);
    else
        printAreasText(listed);
    return Exit::Ok;
}

Exit runTest(const RunContext& run, const CommandLine& line) {
    Exit failure = Exit::Ok;
    const std::shared_ptr<LineStore> store = savedLineList(run, &failure);
    if (!store) return failure;
    // The window shows the first area first, so that is the one tested when none is named.
    const QStringList areas = distinctAreas(*store);
    // value(0) gives an empty name when the list has no areas, and knownArea then refuses it;
    // first() must not be called on an empty list.
    const QString area = line.area.isEmpty() ? areas.value(0) : line.area;
    if (!knownArea(run, areas, area)) return Exit::NotFound;
    const LineFill fill = collectLines(*store, area, QString(), {run.service, Language::English});
    if (fill.broken()) complain(brokenLineText(run.language, area, *fill.brokenLine));
    // The counter redraws itself with a carriage return, which only makes sense on a terminal; in
    // a redirected log the counts would pile up.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const LatencyPass pass =
        measureLines(fill.records, run.language, [showProgress](int done, int total) {
            if (showProgress) print(stderr, QStringLiteral("\r%1/%2").arg(done).arg(total));
        });
    // Goes back to the first column and erases the counter, so '12/12' does not remain in front of
    // the next message.
    if (showProgress) print(stderr, QStringLiteral("\r\x1b[K"));
    // An empty area is no failure; only a pass that has lines but sent not one request is. The
    // results are printed all the same before NoProbe is returned.
    const bool noProbe = !pass.empty() && !anyRequestSent(pass);
    if (noProbe) complain(noIcmpSocketText(run.language));
    if (line.json)
        printPassJson(area, pass);
    else
        printPassText(run, area, pass);
    return noProbe ? Exit::NoProbe : Exit::Ok;
}

Exit runStatus(const RunContext& run, const CommandLine& line) {
    TunnelState state;
    // The running window or connect knows its own tunnel best (a demo run's too); the helper
    // is asked only when none runs.
    platform::ControlClient owner;
    platform::ControlStatus owned;
    const platform::ControlClient::Outcome asked = owner.status(&owned);
    if (asked == platform::ControlClient::Outcome::Answered) {
        // The owner's answer is final, even when it says not connected: the helper is not asked as
        // well.
        printState(run, {owned.connected, owned.line, owned.interfaceName, owned.upSince},
                   line.json);
        return Exit::Ok;
    }
    // Just NoneRunning leads on to the helper; any other outcome means the owner gave no usable
    // answer, and that is reported instead.
    if (asked != platform::ControlClient::Outcome::NoneRunning)
        return complainOfOwner(run, asked, owner.error());
    // A demo run dials in memory: no helper holds a tunnel of it.
    if (!line.demo) {
        platform::HelperClient helper(line.helperBus.isEmpty() ? QStringLiteral("system")
                                                               : line.helperBus);
        // A helper that cannot be reached leaves state at its defaults, so the command reports no
        // connection and ends with Ok.
        if (helper.reachable()) {
            QDBusPendingReply<bool, QString, QString, qlonglong> reply =
                helper.answer(helper.proxy().State());
            // The arguments are read only under None, as a failed reply carries no state.
            switch (platform::HelperClient::failureOf(reply.reply())) {
                case platform::HelperClient::Failure::None:
                    state = {reply.argumentAt<0>(), reply.argumentAt<1>(), reply.argumentAt<2>(),
                             reply.argumentAt<3>()};
                    break;
                case platform::HelperClient::Failure::Unreachable:
                    break;  // gone meanwhile: no tunnel of its own either
                case platform::HelperClient::Failure::NotAuthorized:
                    complain(helperRefusedText(run.language, helper.lastError()));
                    return Exit::Helper;
                case platform::HelperClient::Failure::Other:
                    complain(helperFailedText(run.language, helper.lastError()));
                    return Exit::Helper;
            }
        }
    }
    printState(run, state, line.json);
    return Exit::Ok;
}

}  // namespace vemo::cli
