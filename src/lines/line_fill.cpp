#include "lines/line_fill.h"

#include <QHash>
#include <span>

#include "core/comm.h"
#include "core/held_text.h"
#include "core/localization.h"
#include "lines/line_record.h"
#include "lines/line_store.h"

namespace vemo {

namespace {

// The L2TP column's two texts in the window's language, made once per fill: in Traditional
// Chinese each is a conversion, which a large list would otherwise pay for every line.
struct L2tpTexts {
    QString supported;
    QString unsupported;
};

L2tpTexts l2tpTexts(Language language) {
    return {localized(language, QStringLiteral("yes"), QStringLiteral("支持")),
            localized(language, QStringLiteral("-"), QStringLiteral("不支持"))};
}

std::shared_ptr<LineRecord> recordOf(const QString& name, QStringView value,
                                     const ServiceSettings* service, const L2tpTexts& texts) {
    const std::array<QStringView, 5> fields = splitFiveViews(value, u",");
    bool isInteger = false;
    const int l2tp = fields[2].toInt(&isInteger, 10);
    if (!isInteger) return nullptr;
    auto record = std::make_shared<LineRecord>();
    record->name = name;
    record->ip = decodeAddress(fields[0], service);
    setLatency(*record, {}, latencyText({}, Language::Unchosen));
    record->onlineRate = fields[1].toString();
    record->l2tpStatus = l2tp == 1 ? texts.supported : texts.unsupported;
    record->markNum = fields[3].toString();
    return record;
}

}  // namespace

LineFill collectLines(const LineStore& store, const QString& area, const QString& filter,
                      const LineReading& reading) {
    LineFill fill;
    const L2tpTexts texts = l2tpTexts(reading.language);
    const std::span<const LineStore::Entry> entries = store.entries(area);
    fill.keys.reserve(static_cast<qsizetype>(entries.size()));
    // A repeated key reads the value of its first entry, as every lookup by key does.
    QHash<QStringView, QStringView> firstValues;
    firstValues.reserve(static_cast<qsizetype>(entries.size()));
    for (const LineStore::Entry& entry : entries) {
        fill.keys.append(entry.key.toString());
        if (!firstValues.contains(entry.key)) firstValues.insert(entry.key, entry.value);
    }
    for (const QString& key : std::as_const(fill.keys)) {
        const QStringView value = firstValues.value(key);
        if (value.isEmpty()) continue;
        if (!filter.isEmpty() && !key.contains(filter, Qt::CaseSensitive)) continue;
        auto record = recordOf(key, value, reading.service, texts);
        if (!record) {
            fill.brokenLine = key;
            break;
        }
        fill.records.push_back(std::move(record));
    }
    return fill;
}

}  // namespace vemo
