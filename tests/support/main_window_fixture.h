/*
 * Wires a client session to substitute layers that the test owns, and offers a wait that keeps the
 * event loop turning. The constructor puts the addresses of the sandbox's members into the
 * session's Env, so whatever uses the session works on the same clock, prompts, registry and
 * settings the test holds. The read and write helpers go through that same registry object.
 * Windows built over the session must be gone before the sandbox is.
 */
#pragma once
// A sandboxed shell for one test: fake clock, scripted prompts, recording desktop, real hive
// files in a temporary folder that is also the program folder.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/client_session.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "core/service_settings.h"
#include "platform/registry/hive_registry.h"
#include "support/fake_clock.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

namespace vemo::test {

// Not copyable, because Env holds pointers to this object's own members and a copy would still
// point at the first one.
class ShellSandbox {
  public:
    ShellSandbox() {
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"),
                                                            dir.filePath("machine.reg"));
        // Nothing listens on the discard port: banner fetches fail at once.
        service.banner = QStringLiteral("127.0.0.1:9");
        service.recharge = QStringLiteral("recharge.example:8080");
        Env& env = context.env;
        env.registry = registry.get();
        env.clock = &clock;
        env.prompts = &prompts;
        env.desktop = &desktop;
        env.service = &service;
        env.programDir = dir.path();
        context.ui.title = QStringLiteral("塔沃加速器 v8.1");
    }
    ShellSandbox(const ShellSandbox&) = delete;
    ShellSandbox& operator=(const ShellSandbox&) = delete;

    QString readUser(const QString& name) {
        return readString(platform::RegRoot::CurrentUser,
                          QStringLiteral("Software\\vemosoftclient"), name);
    }
    QString readMachine(const QString& name) {
        return readString(platform::RegRoot::LocalMachine,
                          QStringLiteral("SOFTWARE\\vemosoftclient"), name);
    }
    void writeUser(const QString& name, const QString& value) {
        writeString(platform::RegRoot::CurrentUser, QStringLiteral("Software\\vemosoftclient"),
                    name, value);
    }
    void writeMachine(const QString& name, const QString& value) {
        writeString(platform::RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\vemosoftclient"),
                    name, value);
    }
    // Creates the file in the program folder, or replaces what it held, with one line of text so
    // that it is not empty.
    void touch(const QString& name) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("route print\r\n");
    }
    bool exists(const QString& name) const { return QFile::exists(dir.filePath(name)); }

    // Declared first, so the folder exists before the hives are placed in it and is removed after
    // everything that uses it.
    QTemporaryDir dir;
    FakeClock clock;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    ServiceSettings service;
    std::unique_ptr<platform::HiveRegistry> registry;
    // Declared after the layers its Env points to, so it is destroyed before them.
    ClientSession session;  // the window's, over the layers above
    ClientContext& context = session.context;

  private:
    void writeString(platform::RegRoot root, const QString& key, const QString& name,
                     const QString& value) {
        registry->openKey(root, key, true);
        registry->writeValue(root, key, name, platform::RegValue::string(value));
    }
    QString readString(platform::RegRoot root, const QString& key, const QString& name) {
        const auto value = registry->readValue(root, key, name);
        // The marker lets a test tell an absent value from one that is stored but empty.
        return value ? value->text : QStringLiteral("<missing>");
    }
};

// Runs the event loop until done() holds or a generous deadline passes.
inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = 30000) {
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    deadline.setSingleShot(true);
    // done() is asked about every 10 ms and may run very often, so it should only look at state,
    // not change it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(10);
    deadline.start(deadlineMs);
    // Asked once before the loop starts, so a condition that already holds returns without waiting
    // for the first tick.
    if (!done()) loop.exec();
    // Asked again instead of remembering which timer ended the loop: a condition met just as the
    // deadline passes still counts as met.
    return done();
}

}  // namespace vemo::test
