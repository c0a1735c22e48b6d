#pragma once
// The stand-in pppd (tests/tools/stand-in-pppd) behind a pppd dialer: settings that put it in
// pppd's place with every file in a test folder, its scenario, a wait for dial states, and the
// interface counters of a test's own network namespace.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/dialer/dialer.h"

namespace vemo::test {

// Path of the stand-in program in the build tree.
QString standInPppdPath();

// A file that stands for the kernel's PPP device in folder (made, with folder, when missing): the
// stand-in needs no PPP in the kernel, so its dials run where the kernel has none.
QString standInPppDevice(const QString& folder);

// Makes the scenario variable's entry in the environment (empty: no scenario). Called before any
// thread starts, so that the scenarios set later never add an entry to the environment.
void reserveStandInScenarioVariable();

// Settings of a pppd dialer in folder: phonebook, runtime and link pid folders below it, the
// stand-in as pppd, the interface counters under folder/sys (see NamespaceSysfs), and
// standInPppDevice(folder) as the PPP device.
platform::DialerSettings standInDialerSettings(const QString& folder);

// The stand-in's scenario (scenario.h of the tool), in force for the stand-ins started while
// this lives; pid_folder is added to match standInDialerSettings(folder).
class StandInScenario {
  public:
    StandInScenario(const QString& folder, const QStringList& lines);
    ~StandInScenario();
    StandInScenario(const StandInScenario&) = delete;
    StandInScenario& operator=(const StandInScenario&) = delete;
};

// The sysfs of the calling thread's network namespace mounted at folder/sys while this lives,
// so the interface counters of the namespace's links can be read there.
class NamespaceSysfs {
  public:
    explicit NamespaceSysfs(const QString& folder);
    ~NamespaceSysfs();
    NamespaceSysfs(const NamespaceSysfs&) = delete;
    NamespaceSysfs& operator=(const NamespaceSysfs&) = delete;
    bool ok() const { return mounted_; }

  private:
    QString path_;
    bool mounted_ = false;
};

// Serves events until the connection's state satisfies done or timeoutMs pass; the last status.
platform::ConnectionStatus waitForDialState(platform::Dialer& dialer, quint32 handle,
                                            const std::function<bool(quint32)>& done,
                                            int timeoutMs = 20000);

}  // namespace vemo::test
