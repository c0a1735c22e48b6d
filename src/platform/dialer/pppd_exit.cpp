#include "platform/dialer/pppd_exit.h"

#include "platform/dialer/dialer.h"

namespace vemo::platform {

namespace {

// pppd(8), EXIT STATUS.
enum PppdStatus : int {
    kDetachedOrPeerEnded = 0,
    kFatalError = 1,
    kOptionError = 2,
    kNotRoot = 3,
    kNoKernelSupport = 4,
    kHungUpBySignal = 5,
    kConnectScriptFailed = 8,
    kPtyCommandFailed = 9,
    kNegotiationFailed = 10,
    kPeerAuthenticationFailed = 11,
    kIdleTimeout = 12,
    kConnectTimeLimit = 13,
    kPeerNotResponding = 15,
    kHangup = 16,
    kOwnAuthenticationFailed = 19,
};

quint32 codeForStatus(int status, bool linkWasUp) {
    switch (status) {
        case kOwnAuthenticationFailed:
        case kPeerAuthenticationFailed:
            return RasCode::kAuthenticationFailed;
        case kPeerNotResponding:
            return RasCode::kRemoteDisconnected;
        case kHangup:
            // Before the link is up a hang-up is the pty program (pptp) giving up on the server.
            return linkWasUp ? RasCode::kRemoteDisconnected : RasCode::kVpnUnreachable;
        case kConnectScriptFailed:
        case kPtyCommandFailed:
        case kNegotiationFailed:
            return RasCode::kVpnUnreachable;
        case kNoKernelSupport:
            // Neither the line nor the client is at fault but the kernel, and the code says so.
            return RasCode::kNoPppSupport;
        case kNotRoot:
        case kOptionError:
            return RasCode::kPortNotAvailable;
        case kFatalError:
            return RasCode::kDialAlreadyInProgress;
        case kDetachedOrPeerEnded:
        case kHungUpBySignal:
        case kIdleTimeout:
        case kConnectTimeLimit:
            return RasCode::kSuccess;
        default:
            // Serial-port, callback, loopback and init-script ends: the link could not be made.
            return RasCode::kPppNotConverging;
    }
}

}  // namespace

quint32 rasCodeForPppdEnd(const PppdEnd& end) {
    switch (end.kind) {
        case PppdEnd::Kind::HelperDied:
            return RasCode::kVpnUnreachable;
        case PppdEnd::Kind::Crashed:
            return codeForStatus(kFatalError, end.linkWasUp);
        case PppdEnd::Kind::Exited:
            break;
    }
    return codeForStatus(end.status, end.linkWasUp);
}

}  // namespace vemo::platform
