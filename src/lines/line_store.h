#pragma once
// The downloaded line list: an INI document of areas (sections) and lines (entries), kept in
// document order. Duplicate sections and duplicate keys are kept for listing; lookups answer
// with the first one, as INI readers do.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vemo {

class LineStore {
  public:
    struct Entry {
        QString key;
        QString value;
    };

    // More areas and lines together than the window's combos can list: such a document is
    // refused whole.
    static constexpr int maxItems = 100000;

    LineStore() = default;
    // Parses any text, however broken; the work is linear in its length.
    explicit LineStore(const QString& text);

    bool isEmpty() const { return sections_.empty(); }
    // The document held more than maxitems areas and lines; the store is then empty.
    bool oversized() const { return oversized_; }
    // Every section name in document order, duplicates included.
    QStringList sectionNames() const;
    int sectionCount() const { return static_cast<int>(sections_.size()); }
    // Every key of the first section with that name, duplicates included; empty when the
    // section is missing. Lines without "=" are not keys.
    QStringList keys(const QString& section) const;
    // The entries of the first section with that name, in document order.
    const std::vector<Entry>& entries(const QString& section) const;
    // The value of the first entry with that key in the first section with that name, or "".
    QString value(const QString& section, const QString& key) const;

  private:
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, int> firstEntry;
    };

    // False once the document turns out too large.
    bool addLine(QStringView line);
    const Section* findSection(const QString& name) const;

    std::vector<Section> sections_;
    QHash<QString, int> firstSection_;
    int itemCount_ = 0;
    bool oversized_ = false;
};

struct LineCatalogue;

// Replaces the catalogue's store with one parsed from text.
void loadLineStore(LineCatalogue& catalogue, const QString& text);

}  // namespace vemo
