#pragma once
// Checks and encodings that keep text from the account server (server address, credentials)
// and entry names from changing what a pppd option, a shell word of pppd's pty command or a
// file path does.

#include <QByteArray>
#include <QString>

namespace vemo::platform {

// A DNS host name (letters, digits, hyphens, dots; labels of 1..63, 253 in all, not starting
// or ending with a hyphen) or a dotted IPv4 address.
bool isHostNameOrIpv4(const QString& text);
// A name usable as a file name, a pppd link name and an xl2tpd section: 1..64 of letters,
// digits, '.', '_' and '-', not starting with '.' or '-'.
bool isEntryName(const QString& text);
// True when text holds a control or format character (line breaks, bidirectional overrides).
bool hasControlCharacter(const QString& text);
// An absolute path whose characters mean nothing to a shell or a config line.
bool isPlainPath(const QString& path);

// One word of a pppd options file: double-quoted, with '"' and '\\' escaped and control
// characters as three-digit octal escapes, so whatever the text holds it stays one word.
QByteArray pppdWord(const QString& text);

// One word for sh: single-quoted, each ' written as '\'', so the shell never reads what the
// text holds as anything but that one word.
QString shellWord(const QString& text);

}  // namespace vemo::platform
