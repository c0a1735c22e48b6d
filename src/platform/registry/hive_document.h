#pragma once
// One registry hive held in memory, read from and written to the REGEDIT4 text form.
//
// The keys form a tree; each key holds its own name only and finds its children and values
// through case-folded indexes, so reading, looking up and writing are linear in the text
// however deep the keys or however many values a key has.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/registry/registry.h"

namespace vemo::platform {

// What a read of damaged text skipped.
struct HiveDamage {
    // Lines that could not be read, values lost with an unreadable key line included.
    int lines = 0;
    // "line N: what" of the first of them.
    QString first;
    // The text is beyond what any real hive holds (HiveDocument::kMaxDepth, kMaxBytes): nothing
    // of it is read.
    bool refused = false;
};

class HiveDocument {
  public:
    // Windows' own limit on key depth; no hive of the client's comes near it.
    static constexpr int kMaxDepth = 512;
    // The client's hives hold a few kilobytes; a journal of a thousand entries stays far below.
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

    // rootName is the hive's root as it appears in section headers ("HKEY_CURRENT_USER").
    explicit HiveDocument(QString rootName);
    HiveDocument(const HiveDocument& other);
    HiveDocument& operator=(const HiveDocument& other);
    HiveDocument(HiveDocument&&) noexcept = default;
    HiveDocument& operator=(HiveDocument&&) noexcept = default;
    ~HiveDocument() = default;

    // Reads every key and value that can be read, line by line: a line that cannot be read is
    // skipped, and so are the value lines under a key line that cannot be read; damage counts
    // them (lines == 0: the text was whole). Nothing (damage->refused) when the text is larger
    // than kMaxBytes or names a key deeper than kMaxDepth.
    static std::optional<HiveDocument> salvage(const QByteArray& text, const QString& rootName,
                                               HiveDamage* damage);
    // Nothing when the text is not a whole hive of this root; error then names the first
    // damaged line.
    static std::optional<HiveDocument> parse(const QByteArray& text, const QString& rootName,
                                             QString* error);
    // Keys holding no values are written only when they have no subkeys (reading a key creates
    // its parents), so the text is never more than linear in the content.
    QByteArray serialize() const;

    // Paths are backslash-separated below the root; empty segments are ignored, so a leading
    // backslash names the same key. The empty path is the root, which always exists.
    bool hasKey(const QString& path) const;
    // Creates the key and its missing parents; false when a name cannot be stored or the key
    // would be deeper than kMaxDepth.
    bool createKey(const QString& path);
    std::optional<RegValue> value(const QString& path, const QString& name) const;
    // False when the key does not exist.
    bool setValue(const QString& path, const QString& name, const RegValue& value);
    bool removeValue(const QString& path, const QString& name);
    QStringList valueNames(const QString& path) const;
    QStringList subKeys(const QString& path) const;

  private:
    struct Key {
        QString name;                                      // as first written
        std::map<QString, std::unique_ptr<Key>> children;  // by case-folded name
        std::vector<std::pair<QString, RegValue>> values;  // in the order first written
        QHash<QString, std::size_t> valueIndex;            // case-folded name -> values index

        std::unique_ptr<Key> clone() const;
        void set(const QString& name, const RegValue& value);
    };

    const Key* findKey(const QString& path) const;
    Key* findKey(const QString& path);
    // nullptr when a name cannot be stored or the path is too deep.
    Key* createKeyFrom(Key* start, const QStringList& segments, int startDepth);

    QString rootName_;
    std::unique_ptr<Key> root_;
};

}  // namespace vemo::platform
