#pragma once
// Form POST of the account exchanges, and the retry on the backup account server.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace vemo {

// Field names and values in the order they go on the wire.
using FormFields = std::vector<std::pair<QString, QString>>;

// Every form reply of the service is a line or two; a longer body is a failed request.
inline constexpr qsizetype kFormReplyMaxBodyBytes = 1024 * 1024;

struct PostReply {
    bool ok = false;  // false: no connection, read timeout, not 2xx, or body cut short
    QString text;     // "" whenever ok is false
};

// One value as the service expects it: "*", "#", "%", "<", ">", space, "[", "]" and every
// character below 33 or above 128 as %XX per UTF-8 byte (uppercase hex); everything else,
// "&", "=" and "+" included, unchanged.
QByteArray encodeFormValue(const QString& value);
// name=value pairs joined by "&" in the given order; names unchanged.
QByteArray formBody(const FormFields& fields);

// Blocks the calling thread until the reply, a failure, a reply body longer than
// kFormReplyMaxBodyBytes or readtimeoutms without a received byte. Safe on any thread: every call
// has its own transfer.
PostReply postForm(const QString& url, const FormFields& fields, int readTimeoutMs);

// The account servers of one exchange. Workers get them by value from the UI thread, which alone
// reads and writes the session's hosts.
struct AccountHosts {
    QString main;
    QString backup;
};
// A backup host that answered for a failing main host is the main host for the rest of the run;
// "" changes nothing. UI thread only.
void keepAnsweringHost(AccountHosts& hosts, const QString& switchedHost);

struct FallbackReply {
    PostReply reply;
    QString switchedHost;  // hosts.backup when it answered for a failing main host, else ""
};
// postform to http://hosts.main + path; on failure once to hosts.backup. Safe on any thread.
FallbackReply postFormFallback(const AccountHosts& hosts, const QString& path,
                               const FormFields& fields, int readTimeoutMs);

}  // namespace vemo
