#pragma once
// One registry hive held in memory, read from and written to the REGEDIT4 text form.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "platform/registry/registry.h"

namespace vemo::platform {

class HiveDocument {
  public:
    // rootName is the hive's root as it appears in section headers ("HKEY_CURRENT_USER").
    explicit HiveDocument(QString rootName);

    // Nothing when the text is not a hive of this root; error then names the line.
    static std::optional<HiveDocument> parse(const QByteArray& text, const QString& rootName,
                                             QString* error);
    QByteArray serialize() const;

    // Paths are backslash-separated below the root; empty segments are ignored, so a leading
    // backslash names the same key. The empty path is the root, which always exists.
    bool hasKey(const QString& path) const;
    // Creates the key and its missing parents; false when a name cannot be stored.
    bool createKey(const QString& path);
    std::optional<RegValue> value(const QString& path, const QString& name) const;
    // False when the key does not exist.
    bool setValue(const QString& path, const QString& name, const RegValue& value);
    bool removeValue(const QString& path, const QString& name);
    QStringList valueNames(const QString& path) const;
    QStringList subKeys(const QString& path) const;

  private:
    struct Key {
        QString path;  // as first written
        std::vector<std::pair<QString, RegValue>> values;
    };

    static QStringList segments(const QString& path);
    static QString foldedPath(const QStringList& segments);
    Key* findKey(const QString& path);
    const Key* findKey(const QString& path) const;

    QString rootName_;
    std::map<QString, Key> keys_;  // by case-folded path; parents sort before their children
};

}  // namespace vemo::platform
