#pragma once
// A client of the helper in the tests: calls straight to the bus (nothing in between checks the
// arguments), the close of a client's connection, and waits that serve the event loop.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

#include "platform/helperbus/helper_names.h"

namespace vemo::test {

inline constexpr int kHelperWaitMs = 20000;

inline QDBusMessage helperCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        platform::kHelperService, platform::kHelperPath, platform::kHelperInterface, method);
    message.setArguments(arguments);
    return message;
}

inline QDBusMessage callHelper(const QDBusConnection& client, const QString& method,
                               const QVariantList& arguments = {}) {
    return client.call(helperCall(method, arguments), QDBus::Block, kHelperWaitMs);
}

// A call that lets polkit ask the user, as the window's first call (its claim) does.
inline QDBusMessage callHelperAllowingPrompt(const QDBusConnection& client, const QString& method,
                                             const QVariantList& arguments = {}) {
    QDBusMessage message = helperCall(method, arguments);
    message.setInteractiveAuthorizationAllowed(true);
    return client.call(message, QDBus::Block, kHelperWaitMs);
}

// A call whose answer the test does not wait for.
inline QDBusPendingCall sendToHelper(const QDBusConnection& client, const QString& method,
                                     const QVariantList& arguments = {}) {
    return client.asyncCall(helperCall(method, arguments), kHelperWaitMs * 3);
}

// The client's connection closes, as when its process ends.
inline void leaveBus(QDBusConnection& client) {
    const QString name = client.name();
    client = QDBusConnection(QStringLiteral("closed"));
    QDBusConnection::disconnectFromBus(name);
}

// Serves events until done() holds; false when kHelperWaitMs passed first.
inline bool waitServing(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > kHelperWaitMs) return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

// Lets every user read and write path (a window run as nobody keeps its files there).
inline void openToEveryone(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// A resolv.conf naming one server in folder, for the helper's resolver; false when it cannot be
// written.
inline bool writeResolvConf(const QString& folder, const QString& server) {
    QFile file(folder + QStringLiteral("/resolv.conf"));
    return file.open(QIODevice::WriteOnly) &&
           file.write("nameserver " + server.toUtf8() + "\n") > 0;
}

inline QString helperProgram() {
    return QStringLiteral(VEMO_BINARY_DIR "/src/vemoipclient-helper");
}

}  // namespace vemo::test
