// Texts of the remote access codes the dialer gives, worded for what the code means on this
// system (the pppd status behind each is in pppd_exit.cpp).

#include <QHash>

#include "platform/dialer/dialer.h"

namespace vemo::platform {

// Looks the code up in a fixed table and falls back to a text holding the bare number, so the
// result is never empty. 930 has a row and gives its sentence; a code without one gives "Error
// <code>."
QString rasErrorText(quint32 code) {
    // Built on the first call and kept until the process ends. The values point to string
    // literals, so nothing is copied or freed. Were a code listed twice, the later row would win.
    static const QHash<quint32, const char*> texts = {
        {RasCode::kSuccess, "The operation completed successfully."},
        {RasCode::kInvalidHandle, "The connection handle is not valid."},
        {RasCode::kInvalidParameter,
         "The server address is not a host name or IPv4 address, or a program or folder of the "
         "dialer is not a plain path."},
        {RasCode::kInvalidName, "The entry name is not valid."},
        {RasCode::kCannotWritePhonebook, "The phonebook entry cannot be written."},
        {RasCode::kAlreadyExists, "An entry of that name already exists."},
        {RasCode::kRemoteDisconnected,
         "The remote computer stopped answering or hung up, so the connection was closed."},
        {RasCode::kCannotFindEntry, "The phonebook entry for this connection cannot be found."},
        {RasCode::kPortNotAvailable,
         "The tunnel program could not be started, or the dial was refused its settings or "
         "rights."},
        {RasCode::kAuthenticationFailed,
         "Access was denied because the user name or password was not accepted."},
        {RasCode::kPppNotConverging,
         "A connection to the remote computer could not be established."},
        {RasCode::kDialAlreadyInProgress,
         "This connection is already being dialed, or the dialer failed at once."},
        {RasCode::kVpnUnreachable,
         "The VPN connection could not be established: the server may be unreachable, or the "
         "tunnel program ended."},
        {930, "The authentication server did not answer in time."},
        {RasCode::kNoPppSupport,
         "The system kernel has no PPP support: /dev/ppp is missing, or pppd found no PPP in "
         "the kernel."},
        {RasCode::kHelperNotAuthorized,
         "The privileged helper refused the call: the system's policy (polkit) does not allow "
         "this user to change the network."},
        {RasCode::kHelperUnreachable,
         "The privileged helper vemoipclient-helper cannot be reached: it is not installed or "
         "not running."},
    };
    const auto found = texts.constFind(code);
    // Latin-1 turns each byte into one character, so the texts above must stay within it; a UTF-8
    // sequence would come out as several wrong characters.
    if (found != texts.constEnd()) return QString::fromLatin1(found.value());
    return QStringLiteral("Error %1.").arg(code);
}

// A state is either one of the four progress codes or an error code, and both share one number
// range. The progress codes are tested first, so they get their short text even if the error table
// had a row for the same number.
QString connectionStateText(quint32 state) {
    switch (state) {
        case RasCode::kOpenPort:
            return QStringLiteral("Opening port");
        case RasCode::kConnectDevice:
            return QStringLiteral("Connecting device");
        case RasCode::kConnected:
            return QStringLiteral("Connected/Online");
        case RasCode::kDisconnected:
            return QStringLiteral("Disconnected");
        default:
            // A dial that failed thus reads as its reason, and an unknown state as "Error
            // <state>."
            return rasErrorText(state);
    }
}

}  // namespace vemo::platform
