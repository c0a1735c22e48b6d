/*
 * Presents the operating system's name as a read-only registry value. installSystemViews() mounts
 * a ProductNameView in the machine root, and each read of its value parses the os-release file
 * again, so no state is kept beyond the file's path.
 */
#include "platform/registry/system_views.h"

#include <QFile>

#include "platform/registry/hive_registry.h"

namespace vemo::platform {

namespace {

// os-release values follow shell quoting: "..." with backslash escapes, '...' literal, or bare.
QString unquoteShellValue(QStringView raw) {
    const QStringView value = raw.trimmed();
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'')
        return value.mid(1, value.size() - 2).toString();
    if (value.size() < 2 || value.front() != u'"' || value.back() != u'"') return value.toString();
    QString out;
    const QStringView inner = value.mid(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Steps onto the escaped character so that it is taken literally: \" yields a quote. A
        // backslash at the very end is kept.
        if (inner[i] == u'\\' && i + 1 < inner.size()) ++i;
        out += inner[i];
    }
    return out;
}

}  // namespace

std::optional<QString> readOsReleasePrettyName(const QString& osReleasePath) {
    QFile file(osReleasePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString content = QString::fromUtf8(file.readAll());
    // The pieces are views into content, which has to outlive the loop.
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        // The first matching line wins; 12 is the length of "PRETTY_NAME=".
        if (line.startsWith(QLatin1String("PRETTY_NAME="))) return unquoteShellValue(line.mid(12));
    }
    return std::nullopt;
}

ProductNameView::ProductNameView(QString osReleasePath)
    : osReleasePath_(std::move(osReleasePath)) {}

bool ProductNameView::hasKey(const QString& subKey) {
    // Only the mount point itself is a key; nothing exists below it.
    return subKey.isEmpty();
}

std::optional<RegValue> ProductNameView::read(const QString& subKey, const QString& name) {
    if (!subKey.isEmpty() || name.compare(QLatin1String("ProductName"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto pretty = readOsReleasePrettyName(osReleasePath_);
    if (!pretty) return std::nullopt;
    return RegValue::string(*pretty);
}

bool ProductNameView::write(const QString&, const QString&, const RegValue&) {
    return false;
}

void installSystemViews(HiveRegistry& registry, const QString& osReleasePath) {
    registry.mount(RegRoot::LocalMachine, QString::fromLatin1(kProductNameKey),
                   std::make_shared<ProductNameView>(osReleasePath));
}

}  // namespace vemo::platform
