#pragma once
// The registry over two hive files (current user and local machine) plus mounted views.

#include <mutex>
#include <vector>

#include "platform/registry/hive_file.h"
#include "platform/registry/registry.h"

namespace vemo::platform {

class HiveRegistry : public Registry {
  public:
    // The hive files are created on first write, with their folders, and are their owner's
    // alone (mode 0600): the machine hive holds the host-change journal, whose dial entries and
    // routes no other user may read. Only root processes use the machine hive; a window run as a
    // user keeps its machine-wide values in a hive of its own.
    HiveRegistry(const QString& userHivePath, const QString& machineHivePath);

    // "$XDG_CONFIG_HOME/vemoipclient/user.reg" (~/.config when the variable is unset).
    static QString defaultUserHivePath();
    // "/var/lib/vemoipclient/machine.reg".
    static QString defaultMachineHivePath();
    // "$XDG_CONFIG_HOME/vemoipclient/machine.reg": the machine-wide values of a window that
    // runs as a user.
    static QString userMachineHivePath();

    bool openKey(RegRoot root, const QString& path, bool create) override;
    std::optional<RegValue> readValue(RegRoot root, const QString& path,
                                      const QString& name) override;
    bool writeValue(RegRoot root, const QString& path, const QString& name,
                    const RegValue& value) override;
    bool deleteValue(RegRoot root, const QString& path, const QString& name) override;
    QString appendValue(RegRoot root, const QString& path, const RegValue& value) override;
    QStringList valueNames(RegRoot root, const QString& path) override;
    QStringList subKeys(RegRoot root, const QString& path) override;
    // Every path at or below prefix is served by view (the longest matching prefix wins).
    void mount(RegRoot root, const QString& prefix, std::shared_ptr<RegistryView> view) override;
    // The damage this instance found in the hive file of root, if any (see HiveFile).
    std::optional<HiveFile::Damage> damage(RegRoot root);

  private:
    struct Mount {
        RegRoot root;
        QStringList prefix;  // case-folded segments
        std::shared_ptr<RegistryView> view;
    };
    struct MountHit {
        std::shared_ptr<RegistryView> view;
        QString subKey;
    };

    // Views are called without holding the mutex, so a slow view never stalls hive access.
    MountHit findMount(RegRoot root, const QString& path);
    HiveFile* hive(RegRoot root);

    std::mutex mutex_;  // the UI thread and background workers share one instance
    HiveFile user_;
    HiveFile machine_;
    std::vector<Mount> mounts_;
};

}  // namespace vemo::platform
