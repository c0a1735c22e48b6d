#pragma once
// Registry layer: per-user and machine hives kept as REGEDIT4 text files, plus mounted views
// onto live system settings (resolver servers, OS product name).

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vemo::platform {

enum class RegRoot : quint32 { CurrentUser = 0x80000001u, LocalMachine = 0x80000002u };

struct RegValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    QString text;
    quint32 dword = 0;

    static RegValue string(const QString& s) { return {Type::String, s, 0}; }
    static RegValue number(quint32 d) { return {Type::Dword, {}, d}; }
};

class RegistryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A mounted part of the tree whose keys and values live in the running system.
// Paths given to a view are relative to its mount point.
class RegistryView {
  public:
    virtual ~RegistryView() = default;
    virtual bool hasKey(const QString& subKey) = 0;
    virtual std::optional<RegValue> read(const QString& subKey, const QString& name) = 0;
    virtual bool write(const QString& subKey, const QString& name, const RegValue& value) = 0;
};

// Key paths are backslash-separated from the root without a leading backslash; key and value
// names compare case-insensitively. An empty value name is the key's default value.
class Registry {
  public:
    virtual ~Registry() = default;
    // Whether the key exists afterwards (created when create is set).
    virtual bool openKey(RegRoot root, const QString& path, bool create) = 0;
    virtual std::optional<RegValue> readValue(RegRoot root, const QString& path,
                                              const QString& name) = 0;
    // False when the key does not exist or the store could not be written.
    virtual bool writeValue(RegRoot root, const QString& path, const QString& name,
                            const RegValue& value) = 0;
    virtual bool deleteValue(RegRoot root, const QString& path, const QString& name) = 0;
    // Creates the key when missing and stores value under the next free sequence name (ten
    // decimal digits, zero-padded, one above the highest numeric name), picked and written as
    // one change so that writers in other processes never pick the same name. The name, or
    // empty when the value could not be stored.
    virtual QString appendValue(RegRoot root, const QString& path, const RegValue& value) = 0;
    virtual QStringList valueNames(RegRoot root, const QString& path) = 0;
    virtual QStringList subKeys(RegRoot root, const QString& path) = 0;
    virtual void mount(RegRoot root, const QString& prefix, std::shared_ptr<RegistryView> view) = 0;
};

}  // namespace vemo::platform
