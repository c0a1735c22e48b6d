/*
 * Maps a request path to the behaviours set for it. Each setter changes one field of the path's
 * Override, so a stall and a fixed text on one path add up. find() hands out a copy, which stays
 * usable after a clear(), and stall() blocks its calling thread on m_wake until the time is up or
 * m_generation changes.
 */
#include "demo_overrides.h"

#include <chrono>

namespace vemo::demo {

namespace {

QByteArray unescape(const QString& text) {
    QByteArray out;
    const QByteArray in = text.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A lone backslash at the end is kept as it is.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out.append(in[i]);
            continue;
        }
        const char next = in[++i];
        switch (next) {
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            // Covers the doubled backslash; an unknown escape just loses its backslash, so "\q"
            // gives "q".
            default:
                out.append(next);
        }
    }
    return out;
}

}  // namespace

void Overrides::setStall(const QByteArray& path, int ms) {
    std::lock_guard lock(m_mutex);
    m_byPath[path].stallMs = ms;
}

void Overrides::setFixed(const QByteArray& path, const QByteArray& text) {
    std::lock_guard lock(m_mutex);
    m_byPath[path].fixed = text;
}

void Overrides::setFail(const QByteArray& path, int status) {
    std::lock_guard lock(m_mutex);
    m_byPath[path].failStatus = status;
}

void Overrides::setRedirect(const QByteArray& path, const QByteArray& location) {
    std::lock_guard lock(m_mutex);
    m_byPath[path].redirect = location;
}

void Overrides::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_byPath.clear();
        ++m_generation;
    }
    // Notified after the lock is released, so woken threads need not wait for it.
    m_wake.notify_all();
}

Override Overrides::find(const QByteArray& path) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_byPath.find(path);
    return it == m_byPath.end() ? Override{} : it->second;
}

void Overrides::stall(int ms) {
    std::unique_lock lock(m_mutex);
    // Read under the lock, so a clear() from here on is noticed. wait_for() gives up the mutex
    // while waiting, which keeps the setters and other stalls going.
    const unsigned generation = m_generation;
    m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                    [&] { return m_generation != generation; });
}

bool Overrides::setFromOption(const QString& kind, const QString& option) {
    // Cuts at the first "=", so "/a=b=c" sets path "/a" to "b=c".
    const qsizetype eq = option.indexOf('=');
    if (eq <= 0 || !option.startsWith('/')) return false;
    const QByteArray path = option.left(eq).toUtf8();
    const QString value = option.mid(eq + 1);
    bool ok = true;
    if (kind == QLatin1String("stall")) {
        const int ms = value.toInt(&ok);
        if (ok && ms >= 0) setStall(path, ms);
        return ok && ms >= 0;
    }
    if (kind == QLatin1String("fail")) {
        const int status = value.toInt(&ok);
        ok = ok && status >= 100 && status <= 599;
        if (ok) setFail(path, status);
        return ok;
    }
    if (kind == QLatin1String("redirect")) {
        setRedirect(path, value.toUtf8());
        return !value.isEmpty();
    }
    // Any kind not matched above is taken as a fixed text.
    setFixed(path, unescape(value));
    return true;
}

}  // namespace vemo::demo
