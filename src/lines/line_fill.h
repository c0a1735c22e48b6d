#pragma once
// The records of one area's lines, built from the line store in document order: the common
// step of every tree fill, kept free of widgets.

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/localization.h"

namespace vemo {

class LineStore;
struct LineRecord;
struct ServiceSettings;

struct LineFill {
    std::vector<std::shared_ptr<LineRecord>> records;  // the nodes, in document order
    QStringList keys;  // every key of the area (the line combo's items)
    // The line whose L2TP field is not an integer; the records stop before it.
    std::optional<QString> brokenLine;

    bool hadEntries() const { return !keys.isEmpty(); }
    bool broken() const { return brokenLine.has_value(); }
};

// How a line's fields read: the address under the service's schedule, the L2TP column in the
// window's language.
struct LineReading {
    const ServiceSettings* service = nullptr;
    Language language = Language::Unchosen;
};

// The lines of area whose name contains filter (case-sensitive; an empty filter takes all);
// lines with an empty value are listed in keys but get no record.
LineFill collectLines(const LineStore& store, const QString& area, const QString& filter,
                      const LineReading& reading);

}  // namespace vemo
