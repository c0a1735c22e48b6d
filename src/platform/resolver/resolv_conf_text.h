#pragma once
// The text of a resolv.conf as the resolv.conf backend reads and changes it: bytes, line by
// line, so every line the client does not manage comes back exactly as it was, whatever its
// encoding. Nameserver lines are read as glibc's resolver reads them.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

namespace vemo::platform::resolvconf {

// glibc uses the first three nameserver lines it can read (MAXNS) and ignores the others.
inline constexpr int kMaxServers = 3;

struct Text {
    QList<QByteArray> lines;   // without their '\n'
    bool finalNewline = true;  // whether the last line ended with '\n'
};

Text split(const QByteArray& bytes);
QByteArray join(const Text& text);

// A line the resolver takes for a server line: "nameserver" at its very start, then a blank or
// a tab (the address itself may still be unreadable).
bool isNameserverLine(const QByteArray& line);
// The server such a line gives as the resolver reads it: the word after the blanks, up to the
// next blank, tab or end; an IPv4 address as glibc's inet_aton reads it (given back dotted),
// else an IPv6 address (given back as written). Nothing when the resolver ignores the line.
struct Server {
    QString address;
    bool ipv4 = false;
};
std::optional<Server> serverOf(const QByteArray& line);

// One of the client's own server lines: a nameserver line ending in the client's marker.
bool isClientLine(const QByteArray& line);
// A line the client displaced, kept behind its marker prefix.
bool isKeptLine(const QByteArray& line);
// The line a kept line stands for (behind every prefix, should it have been kept twice).
QByteArray keptOriginal(const QByteArray& line);

// IPv4 servers the resolver uses now (of the first kMaxServers it reads).
QStringList activeServers(const Text& text);
// The client's own servers in the file.
QStringList clientServers(const Text& text);
// The servers the file had before the client's change (kept lines), or the servers it has that
// are not the client's; the client's own lines, kept or not, never count.
QStringList automaticServers(const Text& text);

// The file with exactly these servers first (dotted IPv4, not empty) and every other server line
// kept behind the marker prefix; nothing when a server is not dotted IPv4.
std::optional<Text> withServers(const Text& text, const QStringList& servers);
// The file with the client's lines taken out and the kept lines back (a kept copy of one of the
// client's own lines is dropped); when no server line is left of a file that held the client's
// lines, knownAutomatic's servers are appended (a file with none of them is left as it is).
Text reverted(const Text& text, const QStringList& knownAutomatic);

}  // namespace vemo::platform::resolvconf
