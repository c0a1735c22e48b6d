#pragma once
// The remote access service's parameters key, at HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\RasMan\Parameters". It exists exactly when L2TP can be
// dialed here, i.e. when the xl2tpd program is installed; its values are kept in the machine
// hive file under the same path.

#include <QString>
#include <memory>

#include "platform/registry/hive_file.h"
#include "platform/registry/registry.h"

namespace vemo::platform {

inline constexpr char kRasManParametersKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters";

class RasManParametersView : public RegistryView {
  public:
    RasManParametersView(QString xl2tpdProgram, const QString& machineHivePath);

    bool hasKey(const QString& subKey) override;
    std::optional<RegValue> read(const QString& subKey, const QString& name) override;
    bool write(const QString& subKey, const QString& name, const RegValue& value) override;

  private:
    bool l2tpInstalled() const;

    QString xl2tpdProgram_;
    HiveFile store_;
};

// Mounts the view on registry.
void installRasManParametersView(Registry& registry, const QString& xl2tpdProgram,
                                 const QString& machineHivePath);

}  // namespace vemo::platform
