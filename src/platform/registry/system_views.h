#pragma once
// Registry views onto the running system that the client reads like ordinary keys.

#include <QString>

#include "platform/registry/registry.h"

namespace vemo::platform {

class HiveRegistry;

// Where the OS product name is read, below HKEY_LOCAL_MACHINE.
inline constexpr char kProductNameKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The key above: its value "ProductName" is PRETTY_NAME of the os-release file, read on every
// access; the key exists even when the file or the field is missing. Nothing can be written.
class ProductNameView : public RegistryView {
  public:
    explicit ProductNameView(QString osReleasePath);
    bool hasKey(const QString& subKey) override;
    std::optional<RegValue> read(const QString& subKey, const QString& name) override;
    bool write(const QString& subKey, const QString& name, const RegValue& value) override;

  private:
    QString osReleasePath_;
};

// PRETTY_NAME of an os-release file with its shell quoting removed; nothing when absent.
std::optional<QString> readOsReleasePrettyName(const QString& osReleasePath);

// Mounts the views every client instance has.
void installSystemViews(HiveRegistry& registry,
                        const QString& osReleasePath = QStringLiteral("/etc/os-release"));

}  // namespace vemo::platform
