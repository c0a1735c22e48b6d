/*
 * Turns each dialer command into one call on the bus, waits for it, and turns the reply into the
 * plain code or struct the Dialer interface promises. Commands go through owned(), so the first
 * may claim the helper, and then through answer(), which records the outcome for lastError().
 * Those that return a bare code share code(); the others unpack their replies themselves and have
 * a fallback for a failed call. Status changes travel the other way, from the proxy's signal to
 * statusChanged.
 */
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
        // These keep the command's own code: a busy helper makes dial() return kPortNotAvailable,
        // while a policy refusal of the same call returns kHelperNotAuthorized.
        case HelperClient::Failure::None:
        case HelperClient::Failure::Other:
            break;
    }
    return failure;
}

}  // namespace

// The client is held by reference and must outlive the dialer. Listening uses proxy() rather than
// owned(), so building a dialer neither claims the helper nor makes polkit ask.
HelperDialer::HelperDialer(HelperClient& helper, QObject* parent)
    : Dialer(parent), helper_(helper) {
    connect(&helper_.proxy(), &HelperProxy::StatusChanged, this,
            &HelperDialer::helperStatusChanged);
}

quint32 HelperDialer::code(QDBusPendingReply<uint> reply, quint32 failure) {
    // The wait has to come before isValid(), which is false for a call still under way and would
    // make it look failed.
    reply = helper_.answer(reply);
    if (!reply.isValid()) return failureCode(reply.reply(), failure);
    // The helper's own result is passed on unchanged, whether it reports success or a failure.
    return reply.value();
}

quint32 HelperDialer::writeEntry(const QString& entryName, const EntryProperties& properties) {
    return code(helper_.owned().WriteEntry(entryName, optionsOfEntry(properties)),
                RasCode::kCannotWritePhonebook);
}

quint32 HelperDialer::writeDialCredentials(const QString& entryName,
                                           const DialCredentials& credentials) {
    return code(
        helper_.owned().WriteDialCredentials(entryName, credentials.userName, credentials.password),
        RasCode::kCannotFindEntry);
}

quint32 HelperDialer::checkDialCredentials(const QString& entryName) {
    return code(helper_.owned().CheckDialCredentials(entryName), RasCode::kCannotFindEntry);
}

quint32 HelperDialer::validateEntryName(const QString& entryName) {
    return code(helper_.owned().ValidateEntryName(entryName), RasCode::kInvalidName);
}

quint32 HelperDialer::deleteEntry(const QString& entryName) {
    return code(helper_.owned().DeleteEntry(entryName), RasCode::kCannotFindEntry);
}

// The handle is cleared first, so a call without a valid reply leaves 0 and not the caller's old
// value. The pointer must not be null.
quint32 HelperDialer::dial(const QString& entryName, quint32* handle) {
    *handle = 0;
    const QDBusPendingReply<uint, uint> reply = helper_.answer(helper_.owned().Dial(entryName));
    if (!reply.isValid()) return failureCode(reply.reply(), RasCode::kPortNotAvailable);
    *handle = reply.argumentAt<1>();
    // The reply holds the code first and the handle second. The handle is stored whatever the code
    // says, so callers must check the code.
    return reply.argumentAt<0>();
}

// The Status reply carries no entry name, so entryName keeps its default here; only the signal's
// status fills it in.
ConnectionStatus HelperDialer::currentStatus(quint32 handle) {
    const QDBusPendingReply<uint, QString, int> reply =
        helper_.answer(helper_.owned().Status(handle));
    if (!reply.isValid()) return unknownConnection(handle);
    ConnectionStatus status;
    status.handle = handle;
    status.state = reply.argumentAt<0>();
    status.stateText = connectionStateText(status.state);
    status.interfaceName = reply.argumentAt<1>();
    status.pppdExitStatus = reply.argumentAt<2>();
    return status;
}

// The helper does the waiting for waitMs, and code() blocks until it replies, so the calling
// thread is held for that time too.
quint32 HelperDialer::hangUp(quint32 handle, int waitMs) {
    return code(helper_.owned().HangUp(handle, waitMs), RasCode::kInvalidHandle);
}

std::optional<ActiveConnection> HelperDialer::firstActiveConnection() {
    const QDBusPendingReply<uint, QString> reply =
        helper_.answer(helper_.owned().FirstActiveConnection());
    // Handle 0 in a valid reply means that no connection is active, so it ends the same way as a
    // failed call.
    if (!reply.isValid() || reply.argumentAt<0>() == 0) return std::nullopt;
    return ActiveConnection{reply.argumentAt<0>(), reply.argumentAt<1>()};
}

ByteCounts HelperDialer::byteCounts(quint32 handle) {
    const QDBusPendingReply<qulonglong, qulonglong> reply =
        helper_.answer(helper_.owned().ByteCounts(handle));
    if (!reply.isValid()) return {};
    return {reply.argumentAt<0>(), reply.argumentAt<1>()};
}

void HelperDialer::resetByteCounts() {
    // There is no code to return, so a failure shows only in lastError(). Waiting still ensures
    // the reset has been answered before the next command is sent.
    helper_.answer(helper_.owned().ResetByteCounts());
}

QString HelperDialer::clientAddress(quint32 handle) {
    const QDBusPendingReply<QString> reply = helper_.answer(helper_.owned().ClientAddress(handle));
    return reply.isValid() ? reply.value() : QString();
}

// Every signal is passed on without comparing handles, so receivers must pick out the connection
// they care about.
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
