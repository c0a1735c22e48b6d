#include "vpn/connect_procedure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "net/route_steps.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/dialer/outside_input.h"
#include "platform/prompts/prompts.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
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

void ConnectProcedure::showProtocol() {
    const ConnectionControls& c = context_.controls;
    if (c.protocolLabel)
        c.protocolLabel->setText(protocolText(context_.language(), c.pptpRadio->isChecked()));
}

void ConnectProcedure::endWithMessage(const QString& text) {
    if (context_.env().prompts)
        context_.env().prompts->message(context_.controls.window, platform::PromptIcon::Information,
                                        context_.ui().title, text);
    disconnect_.disconnect();
}

void ConnectProcedure::run(bool userConnect) {
    const ConnectionControls& c = context_.controls;
    if (c.lineModel) {
        const int row = c.lineModel->rowOf(c.lineModel->focusedRecord());
        context_.connection->line = row >= 0 ? c.lineModel->record(row) : nullptr;
    }
    if (c.lineCombo->currentText().trimmed().isEmpty()) {
        c.lineCombo->setFocus();
        return;
    }
    QString server;
    if (!readLine(userConnect, &server)) return;

    platform::EntryProperties properties = platform::defaultEntryProperties();
    if (c.l2tpRadio->isChecked() && !prepareL2tp(context_, disconnect_)) return;
    const bool pptp = c.pptpRadio->isChecked();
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
    applyEncryption(properties, c.encryptionCheck->isChecked() && pptp);
    properties.softwareCompression = true;
    if (!writeEntry(properties, credentials)) return;
    startDial(userConnect);
}

bool ConnectProcedure::readLine(bool userConnect, QString* server) {
    const ConnectionControls& c = context_.controls;
    showDialingLook(c);
    context_.connection->connected = false;
    disconnect_.hangUpVpn();
    if (userConnect && context_.account->accountExpired) {
        endWithMessage(expiredAccountMessage());
        return false;
    }
    const std::shared_ptr<LineStore>& lines = context_.lines->store;
    const QString record =
        lines ? lines->value(c.areaCombo->currentText(), c.lineCombo->currentText()) : QString();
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
    showProgress(c.lineCombo->currentText());
    return true;
}

void ConnectProcedure::showProgress(const QString& lineName) {
    const ConnectionControls& c = context_.controls;
    const QString note = simulatedDialNote(context_.language(), context_.dialer->simulated());
    setStatusPanel(
        c, 0, context_.ui().text(QStringLiteral("Connecting...."), QStringLiteral("正在建立连接")));
    if (c.statusLabel)
        c.statusLabel->setText(
            context_.ui().text(QStringLiteral("Connecting..."), QStringLiteral("正在建立连接")) +
            note);
    if (c.lineLabel)
        c.lineLabel->setText(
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
            if (context_.controls.statusLabel)
                context_.controls.statusLabel->setText(networkQualityText(context_.language()));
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
    const ConnectionControls& c = context_.controls;
    platform::Dialer& dialer = *context_.dialer;
    context_.connection->handle = 0;
    quint32 handle = 0;
    quint32 result = dialer.checkDialCredentials(context_.connection->entryName);
    if (result == platform::RasCode::kSuccess)
        result = dialer.dial(context_.connection->entryName, &handle);
    context_.connection->handle = handle;
    if (result != platform::RasCode::kSuccess) {
        if (c.statusLabel)
            c.statusLabel->setText(
                dialStartErrorText(context_.language(), result, platform::rasErrorText(result)));
        // The routes prepared for this line stay; only the window and the dial are reset.
        context_.connection->connected = false;
        resetAfterFailure(c, false);
        disconnect_.hangUpVpn();
        return;
    }
    if (context_.commands.dialChanged) context_.commands.dialChanged();
    setTimers({c.dialStatusTimer, c.connectedNoticeTimer}, true);
    if (c.connectButton) c.connectButton->setEnabled(false);
    setTimers({c.trafficTimer, c.dialDeadlineTimer}, true);
    if (c.trafficLabel) c.trafficLabel->clear();
    context_.connection->since = context_.env().clock->now();
    if (!userConnect || !c.lineChangeTimer) return;
    if (const std::optional<int> period = lineChangePeriodMs(context_.preferencesOrDefaults())) {
        c.lineChangeTimer->setInterval(*period);
        c.lineChangeTimer->setEnabled(true);
    }
}

}  // namespace vemo
