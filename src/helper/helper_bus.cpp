#include "helper/helper_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDateTime>

#include "helper/helper_requests.h"
#include "helper/helper_service.h"
#include "helper_adaptor.h"
#include "platform/dialer/outside_input.h"
#include "platform/helperbus/entry_options.h"

namespace vemo::helper {

namespace {

// A hang-up never waits longer than pppd's own exit work needs.
constexpr int kLongestHangUpWaitMs = 15000;

using Outcome = HelperBus::Outcome;

Outcome replyWith(QVariantList values = {}) {
    return {std::move(values), {}, {}};
}

// Route steps and dial commands answer one code.
Outcome code(quint32 value) {
    return replyWith({QVariant::fromValue(uint(value))});
}

Outcome invalid(const QString& what) {
    return {{}, platform::kHelperErrorInvalidArgument, what};
}

Outcome entryNameRefused() {
    return invalid(QStringLiteral("entry name refused"));
}

}  // namespace

HelperBus::HelperBus(HelperService& service, PolkitCheck& polkit, QDBusConnection bus,
                     QObject* parent)
    : QObject(parent),
      service_(service),
      polkit_(polkit),
      bus_(std::move(bus)),
      watcher_(new QDBusServiceWatcher(this)) {
    // The adaptor relays the signals of this object it declares; this object declares none:
    // StatusChanged goes to the owner alone (forwardStatus).
    new HelperAdaptor(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &HelperBus::clientLeft);
    connect(&service_, &HelperService::statusChanged, this, &HelperBus::forwardStatus);
    connect(&service_, &HelperService::routeNotice, this, &HelperBus::forwardRouteNotice);
}

HelperBus::~HelperBus() {
    for (const CallQueue& calls : std::as_const(waiting_))
        for (const Call& call : calls)
            if (call.check) polkit_.cancel(*call.check);
}

bool HelperBus::publish(QString* error) {
    if (!bus_.registerObject(platform::kHelperPath, this, QDBusConnection::ExportAdaptors)) {
        *error = QStringLiteral("cannot register %1: %2")
                     .arg(platform::kHelperPath, bus_.lastError().message());
        return false;
    }
    if (!bus_.registerService(platform::kHelperService)) {
        *error = QStringLiteral("cannot own %1: %2")
                     .arg(platform::kHelperService, bus_.lastError().message());
        return false;
    }
    return true;
}

// A caller that cannot be served while another client owns the helper is refused before polkit
// is asked, so it never gets a password prompt for nothing. Each user's calls wait in a queue of
// their own and are checked one at a time: a user whose check hangs (its own agent never
// answers) holds up only its own calls, and cannot pile up checks at the authority.
void HelperBus::serve(Access access, Work work) {
    setDelayedReply(true);
    const QDBusMessage call = message();
    const QString sender = call.service();
    if (access == Access::Owning && heldByAnother(sender)) {
        refuse(call, platform::kHelperErrorBusy,
               QStringLiteral("another client is using the helper"));
        return;
    }
    const std::optional<uint> uid = uidOf(sender);
    if (!uid) {
        refuse(call, platform::kHelperErrorNotAuthorized,
               QStringLiteral("%1 cannot be told apart from other users").arg(sender));
        return;
    }
    CallQueue& calls = waiting_[*uid];
    if (calls.size() >= std::size_t(kMaxWaitingCallsPerUser)) {
        refuse(call, platform::kHelperErrorBusy,
               QStringLiteral("too many calls of this user wait for their check"));
        return;
    }
    // Watched from now on, so that its calls go when it does.
    watcher_->addWatchedService(sender);
    calls.push_back({call, access, std::move(work), std::nullopt});
    if (calls.size() == 1) checkNext(*uid);
}

// The user is asked (interaction allowed) only for a call that asks for it and would make its
// sender the owner: the window's first call. The owner's later calls (status polls among them)
// are checked without asking, so none waits on a person, and "would be authorised once
// authenticated" stands for the authentication this connection already gave.
void HelperBus::checkNext(uint uid) {
    const auto queue = waiting_.find(uid);
    if (queue == waiting_.end()) return;
    CallQueue& calls = *queue;
    while (!calls.empty()) {
        Call& next = calls.front();
        if (next.check) return;  // already being checked
        const QString sender = next.message.service();
        if (next.access == Access::Owning && heldByAnother(sender)) {
            refuse(next.message, platform::kHelperErrorBusy,
                   QStringLiteral("another client is using the helper"));
            calls.pop_front();
            stopWatchingUnlessNeeded(sender);
            continue;
        }
        const bool mayAskUser = next.access == Access::Owning && service_.owner().isEmpty() &&
                                next.message.isInteractiveAuthorizationAllowed();
        next.check =
            polkit_.check(sender, kConnectAction, mayAskUser,
                          [this, uid](PolkitCheck::Answer answer) { checked(uid, answer); });
        return;
    }
    waiting_.erase(queue);
}

void HelperBus::checked(uint uid, PolkitCheck::Answer verdict) {
    const auto queue = waiting_.find(uid);
    if (queue == waiting_.end() || queue->empty()) return;
    const Call call = std::move(queue->front());
    queue->pop_front();
    if (admitted(call, verdict)) answer(call.message, call.work());
    stopWatchingUnlessNeeded(call.message.service());
    checkNext(uid);
}

bool HelperBus::admitted(const Call& call, PolkitCheck::Answer verdict) {
    const QString sender = call.message.service();
    const bool owns = service_.ownedBy(sender);
    const bool authorized = verdict == PolkitCheck::Answer::Authorized ||
                            (owns && verdict == PolkitCheck::Answer::NeedsAuthentication);
    if (!authorized) {
        refuse(call.message, platform::kHelperErrorNotAuthorized,
               QStringLiteral("%1 is not authorised for %2").arg(sender, kConnectAction));
        return false;
    }
    if (call.access == Access::ReadOnly || owns) return true;
    if (heldByAnother(sender)) {
        refuse(call.message, platform::kHelperErrorBusy,
               QStringLiteral("another client is using the helper"));
        return false;
    }
    if (!claimFor(sender)) {
        refuse(call.message, platform::kHelperErrorBusy,
               QStringLiteral("%1 has left the bus").arg(sender));
        return false;
    }
    return true;
}

// The bus tells a client's leaving only to a watch that exists by then: a client that left
// before its name was watched would never be seen to go and would hold the helper for good.
// So the name is watched (from its first call on) before it is recorded as the owner, and the
// bus is asked whether the name still has an owner once the watch is in place (unique names are
// never given again).
bool HelperBus::claimFor(const QString& sender) {
    watcher_->addWatchedService(sender);
    if (!service_.claim(sender)) return false;
    const QDBusConnectionInterface* daemon = bus_.interface();
    const QDBusReply<bool> present =
        daemon ? daemon->isServiceRegistered(sender) : QDBusReply<bool>();
    // No answer is taken as gone: an owner that cannot be seen to leave must not be kept.
    if (present.isValid() && present.value()) return true;
    clientLeft(sender);
    return false;
}

bool HelperBus::heldByAnother(const QString& sender) const {
    const QString owner = service_.owner();
    return !owner.isEmpty() && owner != sender;
}

// The bus daemon knows each connection's user; it is asked, never the caller.
std::optional<uint> HelperBus::uidOf(const QString& sender) const {
    const QDBusConnectionInterface* daemon = bus_.interface();
    if (!daemon) return std::nullopt;
    const QDBusReply<uint> uid = daemon->serviceUid(sender);
    if (!uid.isValid()) return std::nullopt;
    return uid.value();
}

void HelperBus::answer(const QDBusMessage& call, const Outcome& outcome) {
    if (!outcome.errorName.isEmpty()) {
        refuse(call, outcome.errorName, outcome.errorText);
        return;
    }
    bus_.send(call.createReply(outcome.values));
}

void HelperBus::refuse(const QDBusMessage& call, const QString& errorName, const QString& text) {
    bus_.send(call.createErrorReply(errorName, text));
}

void HelperBus::clientLeft(const QString& busName) {
    dropCallsOf(busName);
    service_.release(busName);
    watcher_->removeWatchedService(busName);
}

// The calls a gone client left waiting are dropped; a check under way for one of them is
// cancelled at the authority (a prompt for no one goes away), and its user's next call is
// checked instead.
void HelperBus::dropCallsOf(const QString& busName) {
    for (auto queue = waiting_.begin(); queue != waiting_.end();) {
        CallQueue& calls = *queue;
        const bool frontDropped = !calls.empty() && calls.front().message.service() == busName;
        if (frontDropped && calls.front().check) polkit_.cancel(*calls.front().check);
        std::erase_if(calls, [&](const Call& call) { return call.message.service() == busName; });
        const uint uid = queue.key();
        if (calls.empty()) {
            queue = waiting_.erase(queue);
            continue;
        }
        ++queue;
        if (frontDropped) checkNext(uid);
    }
}

void HelperBus::stopWatchingUnlessNeeded(const QString& busName) {
    if (service_.ownedBy(busName)) return;
    for (const CallQueue& calls : std::as_const(waiting_))
        for (const Call& call : calls)
            if (call.message.service() == busName) return;
    watcher_->removeWatchedService(busName);
}

// A dial's status (its entry, interface and pppd's exit status) is the owner's business alone:
// it is sent to the owner's bus name, never broadcast to every client on the bus.
void HelperBus::forwardStatus(const platform::ConnectionStatus& status) {
    const QString owner = service_.owner();
    if (owner.isEmpty()) return;
    QDBusMessage changed = QDBusMessage::createTargetedSignal(
        owner, platform::kHelperPath, platform::kHelperInterface, QStringLiteral("StatusChanged"));
    changed << uint(status.handle) << status.entryName << uint(status.state) << status.interfaceName
            << int(status.pppdExitStatus);
    bus_.send(changed);
}

void HelperBus::forwardRouteNotice(quint32 notices) {
    const QString owner = service_.owner();
    if (owner.isEmpty()) return;
    QDBusMessage notice = QDBusMessage::createTargetedSignal(
        owner, platform::kHelperPath, platform::kHelperInterface, QStringLiteral("RouteNotice"));
    notice << uint(notices);
    bus_.send(notice);
}

void HelperBus::Claim() {
    serve(Access::Owning, [] { return replyWith(); });
}

void HelperBus::Release() {
    const QString sender = message().service();
    serve(Access::Owning, [this, sender] {
        clientLeft(sender);
        return replyWith();
    });
}

bool HelperBus::State(QString&, QString&, qlonglong&) {
    serve(Access::ReadOnly, [this] {
        const HelperService::TunnelState state = service_.tunnelState();
        return replyWith({state.up, state.line, state.interfaceName,
                          QVariant::fromValue(qlonglong(state.upSince))});
    });
    return false;
}

uint HelperBus::WriteEntry(const QString& entryName, const QVariantMap& options) {
    serve(Access::Owning, [this, entryName, options] {
        if (!platform::isEntryName(entryName)) return entryNameRefused();
        QString refusal;
        const std::optional<platform::EntryProperties> entry =
            platform::entryFromOptions(options, &refusal);
        if (!entry) return invalid(refusal);
        return code(service_.writeEntry(entryName, *entry));
    });
    return 0;
}

uint HelperBus::WriteDialCredentials(const QString& entryName, const QString& userName,
                                     const QString& password) {
    serve(Access::Owning, [this, entryName, userName, password] {
        if (!platform::isEntryName(entryName)) return entryNameRefused();
        if (!isCredential(userName) || !isCredential(password))
            return invalid(QStringLiteral("credentials refused"));
        return code(service_.writeDialCredentials(entryName, {userName, password}));
    });
    return 0;
}

uint HelperBus::CheckDialCredentials(const QString& entryName) {
    serve(Access::Owning, [this, entryName] {
        if (!platform::isEntryName(entryName)) return entryNameRefused();
        return code(service_.checkDialCredentials(entryName));
    });
    return 0;
}

uint HelperBus::ValidateEntryName(const QString& entryName) {
    // An unusable name is the answer here, not a refusal: the dialer says 123 for it.
    serve(Access::Owning,
          [this, entryName] { return code(service_.validateEntryName(entryName)); });
    return 0;
}

uint HelperBus::Dial(const QString& entryName, uint&) {
    serve(Access::Owning, [this, entryName] {
        if (!platform::isEntryName(entryName)) return entryNameRefused();
        quint32 handle = 0;
        const quint32 result = service_.dial(entryName, &handle);
        return replyWith({QVariant::fromValue(uint(result)), QVariant::fromValue(uint(handle))});
    });
    return 0;
}

uint HelperBus::HangUp(uint handle, int waitMs) {
    serve(Access::Owning, [this, handle, waitMs] {
        if (waitMs < 0 || waitMs > kLongestHangUpWaitMs)
            return invalid(QStringLiteral("wait refused"));
        return code(service_.hangUp(handle, waitMs));
    });
    return 0;
}

uint HelperBus::DeleteEntry(const QString& entryName) {
    serve(Access::Owning, [this, entryName] {
        if (!platform::isEntryName(entryName)) return entryNameRefused();
        return code(service_.deleteEntry(entryName));
    });
    return 0;
}

uint HelperBus::Status(uint handle, QString&, int&) {
    serve(Access::Owning, [this, handle] {
        const platform::ConnectionStatus status = service_.status(handle);
        return replyWith({QVariant::fromValue(uint(status.state)), status.interfaceName,
                          QVariant::fromValue(int(status.pppdExitStatus))});
    });
    return 0;
}

qulonglong HelperBus::ByteCounts(uint handle, qulonglong&) {
    serve(Access::Owning, [this, handle] {
        const platform::ByteCounts counts = service_.byteCounts(handle);
        return replyWith({QVariant::fromValue(qulonglong(counts.sent)),
                          QVariant::fromValue(qulonglong(counts.received))});
    });
    return 0;
}

void HelperBus::ResetByteCounts() {
    serve(Access::Owning, [this] {
        service_.resetByteCounts();
        return replyWith();
    });
}

uint HelperBus::FirstActiveConnection(QString&) {
    serve(Access::Owning, [this] {
        const std::optional<platform::ActiveConnection> active = service_.firstActiveConnection();
        return replyWith({QVariant::fromValue(uint(active ? active->handle : 0)),
                          active ? active->entryName : QString()});
    });
    return 0;
}

QString HelperBus::ClientAddress(uint handle) {
    serve(Access::Owning, [this, handle] { return replyWith({service_.clientAddress(handle)}); });
    return {};
}

bool HelperBus::ReadLocalDns() {
    serve(Access::Owning, [this] { return replyWith({service_.readLocalDns()}); });
    return false;
}

void HelperBus::ChooseDnsServers(const QString& servers) {
    serve(Access::Owning, [this, servers] {
        if (!isDnsServerList(servers)) return invalid(QStringLiteral("DNS servers refused"));
        service_.chooseDnsServers(servers);
        return replyWith();
    });
}

uint HelperBus::PrepareRoutes(const QString& serverAddress, const QString& relayAddress,
                              int modeIndex, bool cutOffLocalNetwork) {
    serve(Access::Owning, [=, this] {
        if (!isServerAddress(serverAddress))
            return invalid(QStringLiteral("server address refused"));
        if (!relayAddress.isEmpty() && !isServerAddress(relayAddress))
            return invalid(QStringLiteral("relay address refused"));
        if (modeIndex < 0) return invalid(QStringLiteral("route mode refused"));
        return code(
            service_.prepareRoutes({serverAddress, relayAddress, modeIndex, cutOffLocalNetwork}));
    });
    return 0;
}

uint HelperBus::ConnectedRoutes() {
    serve(Access::Owning, [this] { return code(service_.connectedRoutes()); });
    return 0;
}

uint HelperBus::ReleaseRoutes() {
    serve(Access::Owning, [this] { return code(service_.releaseRoutes()); });
    return 0;
}

uint HelperBus::ExitRoutes() {
    serve(Access::Owning, [this] { return code(service_.exitRoutes()); });
    return 0;
}

}  // namespace vemo::helper
