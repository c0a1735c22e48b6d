#pragma once
// Shared helper functions: name resolution, machine identity, text codecs, browser-trace
// clearing. (`delayms` is a method of the main window, over the clock seam.)

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vemo {

namespace platform {
class Registry;
}
struct ServiceSettings;

// (ok, IPv4 text); on failure (false, name unchanged).
std::pair<bool, QString> hostToIp(const QString& name);

// The product name stored in the machine hive (or "") and the word size: "Debian 12 (64)".
QString getOsName(platform::Registry* registry);
bool isWin64();
QString getPcName();
QString getUserSid();
// The same with the machine id read from machineIdPath instead of "/etc/machine-id".
QString getUserSid(const QString& machineIdPath);
// SID as the identifier authority (6 bytes) and its sub-authorities. buffer/size behave as the
// Windows call: size in bytes, set to the needed size when too small.
struct Sid {
    bool valid = true;
    std::array<std::uint8_t, 6> authority{};
    std::vector<std::uint32_t> subAuthorities;
};
bool sidToText(const Sid& sid, QString* text, std::uint32_t* size);

QString decodeBase64(const QString& text);
QString blockSwap(const QString& text, int k);
// Decoders under the schedules of the service settings; "" when none were loaded (there is no
// schedule to decode with).
QString decodeAddress(QStringView text, const ServiceSettings* service);
QString decodePassword(const QString& text, const ServiceSettings* service);
// The same with explicit schedules (the demo service and tests use these).
QString decodeAddress(QStringView text, const std::array<int, 3>& schedule);
QString decodePassword(const QString& text, const std::array<int, 4>& schedule, int drop);
QString md5Hex(const QString& text);
QString deleteSpaces(const QString& text);
// text without the blanks at either end: control characters and U+0020 only. Spaces an input
// method types (U+3000, U+00A0) are part of the text.
QString trimBlanks(const QString& text);

// The client's web data folder: configured (Env::webDataDir), or the default below
// $XDG_DATA_HOME when that is "". The others work in that folder.
QString webDataFolder(const QString& configured);
QString getCookieDir(const QString& configured);
// pattern must name files inside the web data folder; anything else is refused (false).
bool deleteFiles(const QString& configured, const QString& pattern);
void clearCookies(const QString& configured);
void clearUrlCache(const QString& configured);

}  // namespace vemo
