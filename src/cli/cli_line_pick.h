#pragma once
// Which line a connect dials: the line named (of --area or the first area), the fastest line of
// one latency pass over the area, or the window's last choice as the window restores it (the
// area and line combos' indexes in the machine hive); over the protocol asked for, else the
// window's (L2TP, which the window starts with and does not store).

#include <QStringList>
#include <memory>
#include <optional>

#include "cli/cli_commands.h"
#include "vpn/line_choice.h"

namespace vemo {
class LineStore;
}

namespace vemo::cli {

struct PickedLine {
    LineChoice choice;
    QStringList shown;  // the area's lines in list order: where the line changes go on
};

// The line to dial from store; none with the exit code in *failure (and the reason told).
std::optional<PickedLine> pickLine(const RunContext& run, const CommandLine& line,
                                   const LineStore& store, Exit* failure);

}  // namespace vemo::cli
