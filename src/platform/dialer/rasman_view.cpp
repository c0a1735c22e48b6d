/*
 * Presents one registry key whose existence follows a program on disk while its values live in a
 * hive file. Each access looks at the program again, so installing or removing it shows without a
 * new mount; values already stored stay in the file, hidden until the program is back.
 */
#include "platform/dialer/rasman_view.h"

#include <QFileInfo>

namespace vemo::platform {

RasManParametersView::RasManParametersView(QString xl2tpdProgram, const QString& machineHivePath)
    : xl2tpdProgram_(std::move(xl2tpdProgram)),
      store_(machineHivePath, QStringLiteral("HKEY_LOCAL_MACHINE"), 0644) {}

bool RasManParametersView::l2tpInstalled() const {
    // QFileInfo does not search PATH: a bare name would be looked for in the working directory.
    const QFileInfo program(xl2tpdProgram_);
    return program.isFile() && program.isExecutable();
}

bool RasManParametersView::hasKey(const QString& subKey) {
    return subKey.isEmpty() && l2tpInstalled();
}

std::optional<RegValue> RasManParametersView::read(const QString& subKey, const QString& name) {
    if (!hasKey(subKey)) return std::nullopt;
    return store_.read().value(QString::fromLatin1(kRasManParametersKey), name);
}

bool RasManParametersView::write(const QString& subKey, const QString& name,
                                 const RegValue& value) {
    if (!hasKey(subKey)) return false;
    const QString key = QString::fromLatin1(kRasManParametersKey);
    return store_.update([&](HiveDocument& doc) {
        // The first write creates the key; if that is refused, no value is set.
        if (!doc.hasKey(key) && !doc.createKey(key)) return HiveFile::Change::Refused;
        doc.setValue(key, name, value);
        return HiveFile::Change::Changed;
    });
}

void installRasManParametersView(Registry& registry, const QString& xl2tpdProgram,
                                 const QString& machineHivePath) {
    registry.mount(RegRoot::LocalMachine, QString::fromLatin1(kRasManParametersKey),
                   std::make_shared<RasManParametersView>(xl2tpdProgram, machineHivePath));
}

}  // namespace vemo::platform
