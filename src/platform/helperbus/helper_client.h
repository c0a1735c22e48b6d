#pragma once
// The window's side of the privileged helper: one connection to the bus the helper is on and
// the typed proxy generated from the helper's bus contract. A call the helper does not answer
// (not installed, not running, refused) comes back as an error, and failureOf() says which of
// those it was; reachable() says whether the helper can be asked at all.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QString>
#include <memory>

#include "helper_proxy.h"

namespace vemo::platform {

class HelperClient {
  public:
    // address: "system" (the default), "session" or a D-Bus address.
    explicit HelperClient(const QString& address = QStringLiteral("system"));
    ~HelperClient();
    HelperClient(const HelperClient&) = delete;
    HelperClient& operator=(const HelperClient&) = delete;

    // The helper runs or can be started by the bus.
    bool reachable() const;
    // The proxy for calls that need the helper to be this client's. The first of them claims
    // it with a call that lets polkit ask the user (for an administrator's password outside
    // the active session); later calls never ask.
    HelperProxy& owned();
    // The claim itself, made now: its reply tells another owner (kHelperErrorBusy) from a
    // refusal. timeoutMs -1 waits as long as the user takes to answer polkit.
    QDBusMessage claim(int timeoutMs);
    // The proxy as it is: for the read-only State call and the signals.
    HelperProxy& proxy() { return *proxy_; }
    // Waits for reply, notes how it ended (lastError()) and gives it back.
    template <typename... Types>
    QDBusPendingReply<Types...> answer(QDBusPendingReply<Types...> reply) {
        reply.waitForFinished();
        note(reply.reply());
        return reply;
    }
    QDBusConnection& bus() { return bus_; }
    // The text of the last failed call ("" when the last call was answered).
    QString lastError() const { return lastError_; }

    // What kept a call from its answer.
    enum class Failure {
        None,           // the helper answered
        NotAuthorized,  // the system's policy refused the caller (polkit, or the bus's own)
        Unreachable,    // nothing answers as the helper: not installed, not running, no bus
        Other,          // another error of the helper's (busy, an argument refused)
    };
    static Failure failureOf(const QDBusMessage& reply);

  private:
    void note(const QDBusMessage& reply);

    QString connectionName_;
    QDBusConnection bus_;
    std::unique_ptr<HelperProxy> proxy_;
    bool claimed_ = false;
    QString lastError_;
};

}  // namespace vemo::platform
