#pragma once
// The value lines of the REGEDIT4 text form: "name"="text", "name"=dword:0000000a, @=...

#include <QString>
#include <QStringView>

#include "platform/registry/registry.h"

namespace vemo::platform {

QString formatValueLine(const QString& name, const RegValue& value);
// False when the line is not a string or DWORD value line.
bool parseValueLine(QStringView line, QString* name, RegValue* value);

}  // namespace vemo::platform
