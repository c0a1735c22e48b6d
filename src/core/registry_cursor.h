#pragma once
// A registry cursor (root, key, value name) reading and writing typed values; the text it read
// last can be kept like any held text.

#include <QString>
#include <optional>

#include "core/held_text.h"
#include "platform/registry/registry.h"

namespace vemo {

// Registry cursor over the registry given (none: every read and write raises RegistryError).
class RegistryCursor : public HeldText {
  public:
    explicit RegistryCursor(platform::Registry* registry);

    void setRoot(platform::RegRoot root);
    void openKey(const QString& path, bool create);
    void setName(const QString& name) { name_ = name; }
    QString readString(bool keep = false);  // raises platform::RegistryError on a DWORD
    bool readBool();                        // raises platform::RegistryError on a string
    void writeString(const QString& text);  // raises platform::RegistryError on failure
    void writeBool(bool value);             // raises platform::RegistryError on failure
    bool valueExists(const QString& name);

  private:
    std::optional<platform::RegValue> readCurrent(const QString& name) const;
    void writeCurrent(const platform::RegValue& value);

    platform::Registry* registry_;
    platform::RegRoot root_ = platform::RegRoot::CurrentUser;
    QString previousKey_;
    QString key_;
    QString name_;
    QString backupKey_;
    bool open_ = false;
    QString path_;  // the key path as handed to the registry
};

}  // namespace vemo
