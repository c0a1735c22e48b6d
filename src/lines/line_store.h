#pragma once
// The downloaded line list: an INI document of areas (sections) and lines (entries), kept in
// document order. Duplicate sections and duplicate keys are kept for listing; lookups answer
// with the first one, as INI readers do.
//
// The store keeps the document's text and refers to its areas and lines by views into it, so
// parsing makes no string per line: a list is read on every refresh and login, and most of its
// lines are never shown.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <span>
#include <vector>

namespace vemo {

class LineStore {
  public:
    // Views into the store's text: valid while the store lives.
    struct Entry {
        QStringView key;
        QStringView value;
    };

    // More areas and lines together than the window's combos can list: such a document is
    // refused whole.
    static constexpr int maxItems = 100000;

    LineStore() = default;
    // Parses any text, however broken, in one pass; the work is linear in its length.
    explicit LineStore(const QString& text);
    // The views point into the text: a copy could outlive a text it does not share.
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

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
    std::span<const Entry> entries(const QString& section) const;
    // The value of the first entry with that key in the first section with that name, or "".
    // Linear in the section's size: for single lookups; a whole area is read by entries().
    QString value(const QString& section, const QString& key) const;

  private:
    struct Section {
        QStringView name;
        std::size_t firstEntry = 0;
        std::size_t entryCount = 0;
    };

    // One line between begin and end, its first "=" at equals (or none); false once the
    // document turns out too large.
    bool addLine(const char16_t* begin, const char16_t* end, const char16_t* equals);
    const Section* findSection(QStringView name) const;

    QString text_;
    std::vector<Section> sections_;
    std::vector<Entry> entries_;
    QHash<QStringView, int> firstSection_;
    int itemCount_ = 0;
    bool oversized_ = false;
};

struct LineCatalogue;

// Replaces the catalogue's store with one parsed from text.
void loadLineStore(LineCatalogue& catalogue, const QString& text);

}  // namespace vemo
