#include "vpn/connect_procedure.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <exception>

#include "account/account_session.h"
#include "account/dial_credentials.h"
#include "account/exchanges.h"
#include "account/tokens.h"
#include "core/client_context.h"
#include "core/comm.h"
#include "core/connection_state.h"
#include "core/held_text.h"
#include "core/localization.h"
#include "lines/line_catalogue.h"
#include "lines/line_store.h"
#include "net/route_steps.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/dialer/outside_input.h"
#include "platform/prompts/prompts.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
#include "vpn/connection_view.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/l2tp_preparation.h"
#include "vpn/line_change.h"

namespace vemo {

namespace {

QString timeStamp(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour())
        .arg(clock.minute())
        .arg(clock.second())
        .arg(clock.msec(), 2, 10, QLatin1Char('0'));
}

// The user name RAS gets for a line kind that needs no question to the account server.
std::optional<platform::DialCredentials> localCredentials(const QString& kind,
                                                          const AccountSession& account) {
    if (kind == QLatin1String("1"))
        return platform::DialCredentials{account.userName, account.password};
    static const QStringList radiusKinds = {"3", "4", "5", "6", "7"};
    if (radiusKinds.contains(kind))
        return platform::DialCredentials{
            QStringLiteral("radiusyun0") + kind + QLatin1Char('\\') + account.userName,
            account.password};
    return std::nullopt;
}

void applyEncryption(platform::EntryProperties& properties, bool strongPptp) {
    properties.headerCompression = true;
    properties.requireEncryptedPassword = true;
    properties.allowMsChap2 = true;
    if (strongPptp) {
        properties.encryption = platform::EncryptionType::Require128Bit;
        return;
    }
    properties.encryption = platform::EncryptionType::Optional;
    properties.allowPap = properties.allowChap = properties.allowMsChap = true;
}

}  // namespace

QString entryNameAt(const QDateTime& time) {
    return timeStamp(time);
}

QString connectionIdAt(const QDateTime& time) {
    QString id = QString::number(time.date().year()) + timeStamp(time);
    for (int i = 0; i < 8; ++i) id += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    return id;
}

ConnectProcedure::ConnectProcedure(ConnectionContext& context, DisconnectProcedure& disconnect)
    : context_(context), disconnect_(disconnect) {}

void ConnectProcedure::showProtocol(platform::TunnelProtocol protocol) {
    context_.view->showText(
        ConnectionField::Protocol,
        protocolText(context_.language(), protocol == platform::TunnelProtocol::Pptp));
}

void ConnectProcedure::redial() {
    run(context_.view->chosenLine(), true);
}

void ConnectProcedure::endWithMessage(const QString& text) {
    context_.view->tell(platform::PromptIcon::Information, text);
    disconnect_.disconnect();
}

void ConnectProcedure::run(const LineChoice& choice, bool userConnect) {
    context_.connection->line = choice.line;
    if (choice.line.trimmed().isEmpty()) {
        context_.view->askForLine();
        return;
    }
    QString server;
    if (!readLine(choice, userConnect, &server)) return;

    platform::EntryProperties properties = platform::defaultEntryProperties();
    const bool pptp = choice.pptp();
    if (!pptp && !prepareL2tp(context_, disconnect_)) return;
    properties.protocol = pptp ? platform::TunnelProtocol::Pptp : platform::TunnelProtocol::L2tp;
    properties.deviceName = deviceName(context_.language(), pptp);
    context_.connection->checkCode =
        makeCheckCode(context_.account->tokens, serviceOf(context_.env()));
    properties.serverAddress = server;
    context_.connection->server = server;

    platform::DialCredentials credentials;
    if (!obtainCredentials(server, &credentials)) return;

    context_.connection->id.clear();
    platform::Clock& clock = *context_.env().clock;
    context_.connection->entryName = entryNameAt(clock.now());
    context_.connection->id = connectionIdAt(clock.now());
    applyEncryption(properties, choice.encryption && pptp);
    properties.softwareCompression = true;
    if (!writeEntry(properties, credentials)) return;
    startDial(userConnect);
}

bool ConnectProcedure::readLine(const LineChoice& choice, bool userConnect, QString* server) {
    showDialingLook(context_);
    context_.connection->connected = false;
    disconnect_.hangUpVpn();
    if (userConnect && context_.account->accountExpired) {
        endWithMessage(expiredAccountMessage());
        return false;
    }
    const std::shared_ptr<LineStore>& lines = context_.lines->store;
    const QString record = lines ? lines->value(choice.area, choice.line) : QString();
    if (record.isEmpty()) {
        endWithMessage(lineRecordMessage(context_.language()));
        return false;
    }
    const std::array<QString, 5> pieces = splitFive(record, QStringLiteral(","));
    *server = decodeAddress(pieces[0], context_.env().service);
    context_.connection->lineKind = pieces[3];
    // The address comes from the server: it goes into routes and the dial only when it is a
    // host name or an IPv4 address.
    if (!platform::isHostNameOrIpv4(*server)) {
        endWithMessage(lineInformationMessage(context_.language()));
        return false;
    }
    context_.routes->prepareRoutes(*server);
    showProgress(choice.line);
    return true;
}

void ConnectProcedure::showProgress(const QString& lineName) {
    ConnectionView& view = *context_.view;
    const QString note = simulatedDialNote(context_.language(), context_.dialer->simulated());
    view.showText(ConnectionField::Panel0, context_.ui().text(QStringLiteral("Connecting...."),
                                                              QStringLiteral("正在建立连接")));
    view.showText(
        ConnectionField::Status,
        context_.ui().text(QStringLiteral("Connecting..."), QStringLiteral("正在建立连接")) + note);
    view.showText(
        ConnectionField::Line,
        context_.ui().text(QStringLiteral("Line:"), QStringLiteral("连接线路：")) + lineName);
}

bool ConnectProcedure::obtainCredentials(const QString& server,
                                         platform::DialCredentials* credentials) {
    const AccountSession& account = *context_.account;
    if (const auto local = localCredentials(context_.connection->lineKind, account)) {
        *credentials = *local;
        context_.connection->ownCredentials = true;
    } else {
        QString reply;
        try {
            reply = ipCheck(account.hosts.main, server, account.userName, account.password,
                            context_.connection->checkCode);
        } catch (const std::exception&) {
            reply.clear();
        }
        QCoreApplication::processEvents();
        const DialCredentials parsed = parseDialCredentials(
            reply, account.userName, account.password, serviceOf(context_.env()));
        if (parsed.outcome == DialOutcome::NoAnswer) {
            disconnect_.disconnect();
            context_.view->showText(ConnectionField::Status,
                                    networkQualityText(context_.language()));
            return false;
        }
        if (parsed.outcome == DialOutcome::NoUser || parsed.user.isEmpty()) {
            endWithMessage(lineInformationMessage(context_.language()));
            return false;
        }
        *credentials = {parsed.user, parsed.password};
        context_.connection->ownCredentials = parsed.ownCredentials;
    }
    context_.connection->dialUser = credentials->userName;
    context_.connection->dialPassword = credentials->password;
    return true;
}

bool ConnectProcedure::writeEntry(const platform::EntryProperties& properties,
                                  const platform::DialCredentials& credentials) {
    platform::Dialer& dialer = *context_.dialer;
    quint32 result = dialer.writeEntry(context_.connection->entryName, properties);
    if (result == platform::RasCode::kSuccess)
        result = dialer.writeDialCredentials(context_.connection->entryName, credentials);
    if (result == platform::RasCode::kSuccess) return true;
    // A failure of this system's own says what to do about it; the troubleshooting steps are
    // for the other system's failures.
    const QString own = linuxFailureMessage(context_.language(), result);
    endWithMessage(own.isEmpty() ? troubleshootingMessage(context_.language()) : own);
    return false;
}

void ConnectProcedure::startDial(bool userConnect) {
    const ConnectionTimers& t = context_.timers;
    platform::Dialer& dialer = *context_.dialer;
    context_.connection->handle = 0;
    quint32 handle = 0;
    quint32 result = dialer.checkDialCredentials(context_.connection->entryName);
    if (result == platform::RasCode::kSuccess)
        result = dialer.dial(context_.connection->entryName, &handle);
    context_.connection->handle = handle;
    if (result != platform::RasCode::kSuccess) {
        context_.view->showText(
            ConnectionField::Status,
            dialStartErrorText(context_.language(), result, platform::rasErrorText(result)));
        // The routes prepared for this line stay; only the view and the dial are reset.
        context_.connection->connected = false;
        resetAfterFailure(context_, false);
        disconnect_.hangUpVpn();
        return;
    }
    if (context_.commands.dialChanged) context_.commands.dialChanged();
    setTimers({t.dialStatus, t.connectedNotice}, true);
    context_.view->lockConnect();
    setTimers({t.traffic, t.dialDeadline}, true);
    context_.view->showText(ConnectionField::Traffic, QString());
    context_.connection->since = context_.env().clock->now();
    if (!userConnect || !t.lineChange) return;
    if (const std::optional<int> period = lineChangePeriodMs(context_.preferencesOrDefaults())) {
        t.lineChange->setInterval(*period);
        t.lineChange->setEnabled(true);
    }
}

}  // namespace vemo
