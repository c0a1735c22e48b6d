#include "platform/dialer/dialer.h"

namespace vemo::platform {

EntryProperties defaultEntryProperties() {
    return EntryProperties{};
}

void Dialer::reportState(ConnectionStatus& status, quint32 state) {
    status.state = state;
    status.stateText = connectionStateText(state);
    // Never from inside a call: the caller may be in the middle of its own bookkeeping.
    QMetaObject::invokeMethod(
        this, [this, status] { emit statusChanged(status); }, Qt::QueuedConnection);
}

ConnectionStatus Dialer::unknownConnection(quint32 handle) {
    ConnectionStatus unknown;
    unknown.handle = handle;
    unknown.stateText = connectionStateText(unknown.state);
    return unknown;
}

ByteCounts Dialer::countsSince(const ByteCounts& now, const ByteCounts& baseline) {
    return {now.sent - qMin(now.sent, baseline.sent),
            now.received - qMin(now.received, baseline.received)};
}

}  // namespace vemo::platform
