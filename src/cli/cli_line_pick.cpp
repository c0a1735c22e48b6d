/*
 * Settles which area and line a connect dials and checks both against the line store. pickLine
 * first has requestedLine work out the wish from the command line or the saved choice, then
 * collects the area's lines, lets fastestOf replace the line when a measurement was asked for, and
 * only then looks the line up. Each step that finds nothing has told the reason and set *failure
 * before it returns none, so the caller need not complain again.
 */
#include "cli/cli_line_pick.h"

#include "cli/cli_latency.h"
#include "cli/cli_texts.h"
#include "core/service_settings.h"
#include "lines/latency_pass.h"
#include "lines/line_fill.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/saved_choice.h"
#include "lines/stored_names.h"
#include "platform/registry/registry.h"

namespace vemo::cli {

namespace {

// A wish, not yet a checked pair: with --fastest the line is filled in only after the measurement,
// and either name may be missing from the store.
struct AreaLine {
    QString area;
    QString line;
};

// The window's combos: every section name in order (a repeated one as often as it occurs), and
// the keys of the chosen area.
std::optional<AreaLine> savedChoice(const RunContext& run, const LineStore& store) {
    const std::optional<int> area = savedComboIndex(run.registry, stored::lastArea);
    const QStringList areas = store.sectionNames();
    // The indexes were saved apart from the line list, which may have become shorter since. With
    // three areas 0 to 2 pass, while 3 or a negative index gives none. The line's index is held
    // against the keys of the restored area in the same way.
    if (!area || *area < 0 || *area >= areas.size()) return std::nullopt;
    const QStringList lines = store.keys(areas[*area]);
    const std::optional<int> line = savedComboIndex(run.registry, stored::lastLine);
    if (!line || *line < 0 || *line >= lines.size()) return std::nullopt;
    return AreaLine{areas[*area], lines[*line]};
}

QStringList namesOf(const std::vector<std::shared_ptr<LineRecord>>& records) {
    QStringList names;
    for (const auto& record : records) names << record->name;
    return names;
}

std::optional<QString> fastestOf(const RunContext& run, const QString& area, const LineFill& fill,
                                 Exit* failure) {
    const LatencyPass pass = measureLines(fill.records, run.language, {});
    // An empty pass is not blamed on the ICMP socket, because measureLines returns one without
    // sending when the area has no records.
    if (!pass.empty() && !anyRequestSent(pass)) {
        complain(noIcmpSocketText(run.language));
        *failure = Exit::NoProbe;
        return std::nullopt;
    }
    const std::optional<MeasuredLine> fastest = fastestLine(pass);
    if (!fastest) {
        complain(noFastestLineText(run.language, area));
        *failure = Exit::Dial;
        return std::nullopt;
    }
    return fastest->name;
}

// The area and line asked for, before the line list is checked for them.
std::optional<AreaLine> requestedLine(const RunContext& run, const CommandLine& line,
                                      const LineStore& store, Exit* failure) {
    if (line.line.isEmpty() && !line.fastest) {
        // With area A saved and --area B given, the saved pair is dropped and the first line of B
        // is taken below. Without --area the saved pair is used whole.
        std::optional<AreaLine> saved = savedChoice(run, store);
        // An area of its own keeps the window's line only when the window chose it there.
        if (saved && (line.area.isEmpty() || saved->area == line.area)) return saved;
        if (line.area.isEmpty()) {
            complain(noSavedLineText(run.language));
            *failure = Exit::NotFound;
            return std::nullopt;
        }
        // value(0) gives an empty name when the area has no keys or is unknown, and pickLine turns
        // that into NotFound.
        return AreaLine{line.area, store.keys(line.area).value(0)};
    }
    const QString area = line.area.isEmpty() ? store.sectionNames().value(0) : line.area;
    return AreaLine{area, line.line};
}

}  // namespace

std::optional<PickedLine> pickLine(const RunContext& run, const CommandLine& line,
                                   const LineStore& store, Exit* failure) {
    std::optional<AreaLine> wanted = requestedLine(run, line, store, failure);
    if (!wanted) return std::nullopt;
    // Checked before the lines are collected, so a mistyped area is told as such and not as an
    // unknown line.
    if (!store.sectionNames().contains(wanted->area)) {
        complain(unknownAreaText(run.language, wanted->area));
        *failure = Exit::NotFound;
        return std::nullopt;
    }
    const LineFill fill =
        collectLines(store, wanted->area, QString(), {run.service, Language::English});
    // Told, but not the end of the pick: the lines that fill does hold can still be measured or
    // dialed.
    if (fill.broken()) complain(brokenLineText(run.language, wanted->area, *fill.brokenLine));
    if (line.fastest) {
        const std::optional<QString> fastest = fastestOf(run, wanted->area, fill, failure);
        if (!fastest) return std::nullopt;
        wanted->line = *fastest;
    }
    // The measured name passes the same check as a typed one.
    if (wanted->line.isEmpty() || !fill.keys.contains(wanted->line)) {
        complain(unknownLineText(run.language, wanted->area, wanted->line));
        *failure = Exit::NotFound;
        return std::nullopt;
    }
    PickedLine picked;
    picked.choice.area = wanted->area;
    picked.choice.line = wanted->line;
    picked.choice.protocol = line.protocol.value_or(platform::TunnelProtocol::L2tp);
    picked.shown = namesOf(fill.records);
    return picked;
}

}  // namespace vemo::cli
