// The line list parser (src/lines/line_store.cpp) over a reply body as the client decodes it:
// no crash, never more areas and lines than the text has lines, lookups agree with the listing.
#include <QHash>
#include <QSet>

#include "fuzz_check.h"
#include "lines/line_store.h"
#include "platform/http/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = vemo::platform::decodeResponseBody(vemo::fuzz::bytesOf(data, size));
    const vemo::LineStore store(text);

    // Lines end at LF, CR or CR LF.
    qsizetype lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') ++lines;
        if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ++lines;
    }

    const QStringList names = store.sectionNames();
    FUZZ_CHECK(names.size() == store.sectionCount());
    FUZZ_CHECK(!store.oversized() || store.isEmpty());
    // Entries are listed for the first section of each name; every section counts.
    qsizetype records = store.sectionCount();
    QSet<QString> counted;
    for (const QString& name : names) {
        FUZZ_CHECK(!name.contains(u'\n') && !name.contains(u'\r'));
        if (counted.contains(name)) continue;
        counted.insert(name);
        const auto& entries = store.entries(name);
        records += static_cast<qsizetype>(entries.size());
        FUZZ_CHECK(store.keys(name).size() == static_cast<qsizetype>(entries.size()));
        QHash<QStringView, QStringView> firstValue;
        for (const auto& entry : entries) {
            FUZZ_CHECK(!entry.key.contains(u'\n') && !entry.value.contains(u'\n'));
            FUZZ_CHECK(entry.key == entry.key.trimmed() && entry.value == entry.value.trimmed());
            if (!firstValue.contains(entry.key)) firstValue.insert(entry.key, entry.value);
            // The first entry with a key answers for it.
            FUZZ_CHECK(store.value(name, entry.key.toString()) == firstValue.value(entry.key));
        }
    }
    FUZZ_CHECK(store.sectionCount() <= lines);
    FUZZ_CHECK(records <= lines);
    return 0;
}
