/*
 * Copies files into a temporary folder opened to every user. The constructor opens the folder, and
 * each add copies one file there and sets the copy's mode itself. The first failure stays in the
 * error text, and later adds then return an empty path without copying.
 */
#include "support/shared_copies.h"

#include <QFile>
#include <QFileInfo>

namespace vemo::test {

namespace {

constexpr QFileDevice::Permissions kEveryoneReads =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kEveryoneRuns =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

}  // namespace

SharedCopies::SharedCopies() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("cannot make a temporary folder: ") + dir_.errorString();
        return;
    }
    // The temporary folder itself is made 0700; the folders above it (the temporary root) are
    // open to every user already.
    if (!QFile::setPermissions(dir_.path(), kEveryoneReads | kEveryoneRuns))
        error_ = QStringLiteral("cannot open ") + dir_.path() + QStringLiteral(" to every user");
}

QString SharedCopies::add(const QString& path) {
    if (!ok()) return {};
    const QFileInfo original(path);
    const QString copy = dir_.filePath(original.fileName());
    // QFile::copy does not overwrite, so a copy with the same file name is removed first: adding
    // a/tool and then b/tool leaves only the second.
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        error_ = QStringLiteral("cannot copy ") + path + QStringLiteral(" to ") + copy;
        return {};
    }
    // This gives 0755 for an executable original and 0644 for any other.
    const QFileDevice::Permissions mode =
        original.isExecutable() ? kEveryoneReads | kEveryoneRuns : kEveryoneReads;
    if (!QFile::setPermissions(copy, mode)) {
        error_ = QStringLiteral("cannot open ") + copy + QStringLiteral(" to every user");
        return {};
    }
    return copy;
}

}  // namespace vemo::test
