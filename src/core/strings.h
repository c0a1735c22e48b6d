#pragma once
// Helper objects: `strings` holds one text (split, replace, HTTP GET); `strings4` adds a
// registry cursor (root, key, value name) reading and writing typed values.

#include <QString>
#include <array>
#include <optional>

#include "platform/registry/registry.h"

namespace vemo {

class strings {
  public:
    strings() = default;
    virtual ~strings() = default;

    void settext(const QString& text) { f_string = text; }
    QString gettext() const { return f_string; }
    std::array<QString, 5> split5(const QString& separator) const;
    std::array<QString, 10> split10(const QString& separator) const;
    QString replacetext(const QString& oldText, const QString& newText, bool keep,
                        bool replaceAll = true, bool ignoreCase = false);
    // GET with a 30000 ms read timeout; "" on any failure. keep stores the result, empty or not.
    QString httpget(const QString& url, bool keep);

  protected:
    QString f_string;
    QString f_backup;
};

// Registry cursor over cs().env.registry (or the registry given).
class strings4 : public strings {
  public:
    explicit strings4(platform::Registry* registry = nullptr);

    void setroot(quint32 root);  // 0x80000001 current user, 0x80000002 local machine
    void openkey(const QString& path, bool create);
    void setname(const QString& name) { f_name = name; }
    QString readstring(bool keep = false);  // raises platform::RegistryError on a DWORD
    bool readbool();                        // raises platform::RegistryError on a string
    void writestring(const QString& text);  // raises platform::RegistryError on failure
    void writebool(bool value);             // raises platform::RegistryError on failure
    bool valueexists(const QString& name);

  private:
    std::optional<platform::RegValue> readCurrent(const QString& name) const;
    void writeCurrent(const platform::RegValue& value);

    platform::Registry* f_reg;
    quint32 f_root = 0x80000001u;
    QString f_prekey;
    QString f_key;
    QString f_name;
    QString f_bkey;
    bool f_open = false;
    QString f_path;  // the key path as handed to the registry
};

// split5/split10 over any text, for callers that do not hold a `strings`.
std::array<QString, 5> split5(const QString& text, const QString& separator);
std::array<QString, 10> split10(const QString& text, const QString& separator);

}  // namespace vemo
