#pragma once
// Shared helper functions: name resolution, machine identity, text codecs, browser-trace
// clearing. (`delayms` is a method of the main window, over the clock seam.)

#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vemo {

// (ok, IPv4 text); on failure (false, name unchanged).
std::pair<bool, QString> hosttoip(const QString& name);

QString getosname();
bool iswin64();
QString getpcname();
QString getusersid();
// The same with the machine id read from machineIdPath instead of "/etc/machine-id".
QString getusersid(const QString& machineIdPath);
// SID as the identifier authority (6 bytes) and its sub-authorities. buffer/size behave as the
// Windows call: size in bytes, set to the needed size when too small.
struct Sid {
    bool valid = true;
    std::array<std::uint8_t, 6> authority{};
    std::vector<std::uint32_t> subAuthorities;
};
bool sidtotext(const Sid& sid, QString* text, std::uint32_t* size);

QString decodebase64(const QString& text);
QString blockswap(const QString& text, int k);
// Decoders under the schedules of the service settings in cs().env.service.
QString decodeaddr(const QString& text);
QString decodepass(const QString& text);
// The same with explicit schedules (the demo service and tests use these).
QString decodeaddr(const QString& text, const std::array<int, 3>& schedule);
QString decodepass(const QString& text, const std::array<int, 4>& schedule, int drop);
QString md5hex(const QString& text);
QString delspace(const QString& text);
// text without the blanks at either end: control characters and U+0020 only. Spaces an input
// method types (U+3000, U+00A0) are part of the text.
QString trimblanks(const QString& text);

// The client's web data folder: cs().env.webDataDir, or the default below $XDG_DATA_HOME.
QString getwebdatadir();
QString getcookiedir();
// pattern must name files inside the web data folder; anything else is refused (false).
bool deletefiles(const QString& pattern);
void clearcookies();
void clearurlcache();

}  // namespace vemo
