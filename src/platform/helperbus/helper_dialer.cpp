#include "platform/helperbus/helper_dialer.h"

#include <QDBusMessage>

#include "platform/helperbus/entry_options.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_names.h"

namespace vemo::platform {

namespace {

// The code of a call that got no answer: the refusal and the missing helper have codes of their
// own, so the window can say what to do; the rest fail as the command's own failure does.
quint32 failureCode(const QDBusMessage& reply, quint32 failure) {
    switch (HelperClient::failureOf(reply)) {
        case HelperClient::Failure::NotAuthorized:
            return RasCode::kHelperNotAuthorized;
        case HelperClient::Failure::Unreachable:
            return RasCode::kHelperUnreachable;
        case HelperClient::Failure::None:
        case HelperClient::Failure::Other:
            break;
    }
    return failure;
}

}  // namespace

HelperDialer::HelperDialer(HelperClient& helper, QObject* parent)
    : Dialer(parent), helper_(helper) {
    helper_.bus().connect(kHelperService, kHelperPath, kHelperInterface,
                          QStringLiteral("StatusChanged"), this,
                          SLOT(helperStatusChanged(uint, QString, uint, QString, int)));
}

quint32 HelperDialer::code(const QString& method, const QVariantList& arguments, quint32 failure) {
    const QDBusMessage reply = helper_.call(method, arguments);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return failureCode(reply, failure);
    return reply.arguments().constFirst().toUInt();
}

quint32 HelperDialer::writeEntry(const QString& entryName, const EntryProperties& properties) {
    return code(QStringLiteral("WriteEntry"), {entryName, optionsOfEntry(properties)},
                RasCode::kCannotWritePhonebook);
}

quint32 HelperDialer::writeDialCredentials(const QString& entryName,
                                           const DialCredentials& credentials) {
    return code(QStringLiteral("WriteDialCredentials"),
                {entryName, credentials.userName, credentials.password}, RasCode::kCannotFindEntry);
}

quint32 HelperDialer::checkDialCredentials(const QString& entryName) {
    return code(QStringLiteral("CheckDialCredentials"), {entryName}, RasCode::kCannotFindEntry);
}

quint32 HelperDialer::validateEntryName(const QString& entryName) {
    return code(QStringLiteral("ValidateEntryName"), {entryName}, RasCode::kInvalidName);
}

quint32 HelperDialer::deleteEntry(const QString& entryName) {
    return code(QStringLiteral("DeleteEntry"), {entryName}, RasCode::kCannotFindEntry);
}

quint32 HelperDialer::dial(const QString& entryName, quint32* handle) {
    *handle = 0;
    const QDBusMessage reply = helper_.call(QStringLiteral("Dial"), {entryName});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return failureCode(reply, RasCode::kPortNotAvailable);
    *handle = reply.arguments().at(1).toUInt();
    return reply.arguments().at(0).toUInt();
}

ConnectionStatus HelperDialer::currentStatus(quint32 handle) {
    const QDBusMessage reply = helper_.call(QStringLiteral("Status"), {handle});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 3)
        return unknownConnection(handle);
    ConnectionStatus status;
    status.handle = handle;
    status.state = reply.arguments().at(0).toUInt();
    status.stateText = connectionStateText(status.state);
    status.interfaceName = reply.arguments().at(1).toString();
    status.pppdExitStatus = reply.arguments().at(2).toInt();
    return status;
}

quint32 HelperDialer::hangUp(quint32 handle, int waitMs) {
    return code(QStringLiteral("HangUp"), {handle, waitMs}, RasCode::kInvalidHandle);
}

std::optional<ActiveConnection> HelperDialer::firstActiveConnection() {
    const QDBusMessage reply = helper_.call(QStringLiteral("FirstActiveConnection"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    const quint32 handle = reply.arguments().at(0).toUInt();
    if (handle == 0) return std::nullopt;
    return ActiveConnection{handle, reply.arguments().at(1).toString()};
}

ByteCounts HelperDialer::byteCounts(quint32 handle) {
    const QDBusMessage reply = helper_.call(QStringLiteral("ByteCounts"), {handle});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
    return {reply.arguments().at(0).toULongLong(), reply.arguments().at(1).toULongLong()};
}

void HelperDialer::resetByteCounts() {
    helper_.call(QStringLiteral("ResetByteCounts"));
}

QString HelperDialer::clientAddress(quint32 handle) {
    const QDBusMessage reply = helper_.call(QStringLiteral("ClientAddress"), {handle});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().toString();
}

void HelperDialer::helperStatusChanged(uint handle, const QString& entryName, uint state,
                                       const QString& interfaceName, int pppdExitStatus) {
    ConnectionStatus status;
    status.handle = handle;
    status.entryName = entryName;
    status.state = state;
    status.stateText = connectionStateText(state);
    status.interfaceName = interfaceName;
    status.pppdExitStatus = pppdExitStatus;
    emit statusChanged(status);
}

}  // namespace vemo::platform
