#pragma once
// Simplified/Traditional Chinese mapping, character for character (the length never changes).

#include <QString>

namespace vemo::platform {

QString simpToTrad(const QString& text);
QString tradToSimp(const QString& text);
// System language class from the locale: en_US 0, zh_CN 1, zh_TW 2, anything else 3.
int systemLanguageClass();

}  // namespace vemo::platform
