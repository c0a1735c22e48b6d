#pragma once
// Line records as a fill leaves them, for the tests that build trees without a line list.

#include <QString>
#include <memory>

#include "lines/line_record.h"

namespace vemo::test {

inline std::shared_ptr<LineRecord> makeLine(const QString& name, const QString& ip) {
    auto record = std::make_shared<LineRecord>();
    record->name = name;
    record->ip = ip;
    record->delay = QStringLiteral("NA");
    return record;
}

}  // namespace vemo::test
