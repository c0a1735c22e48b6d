/*
 * Keeps demo accounts in a vector and, per user, the time each session id last reported. The
 * public methods take m_mutex and then call locate(), which does no locking itself and returns a
 * pointer into m_accounts. Callers get copies of accounts, so nothing they hold depends on the
 * lock.
 */
#include "demo_accounts.h"

#include <algorithm>

namespace vemo::demo {

AccountBook::AccountBook(std::vector<DemoAccount> accounts, int sessionWindowSeconds)
    : m_accounts(std::move(accounts)), m_window(sessionWindowSeconds) {}

// The result is good only while m_mutex is held, since push_back() in add() may move the elements.
DemoAccount* AccountBook::locate(const QString& user) {
    auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                           [&](const DemoAccount& a) { return a.user == user; });
    return it == m_accounts.end() ? nullptr : &*it;
}

// The cast selects the non-const overload, which only searches; without it this would call itself
// forever.
const DemoAccount* AccountBook::locate(const QString& user) const {
    return const_cast<AccountBook*>(this)->locate(user);
}

std::optional<DemoAccount> AccountBook::check(const QString& user, const QString& password) const {
    std::lock_guard lock(m_mutex);
    const DemoAccount* account = locate(user);
    if (!account || account->password != password) return std::nullopt;
    return *account;
}

std::optional<DemoAccount> AccountBook::find(const QString& user) const {
    std::lock_guard lock(m_mutex);
    const DemoAccount* account = locate(user);
    if (!account) return std::nullopt;
    return *account;
}

bool AccountBook::add(const DemoAccount& account) {
    std::lock_guard lock(m_mutex);
    if (locate(account.user)) return false;
    m_accounts.push_back(account);
    return true;
}

bool AccountBook::changePassword(const QString& user, const QString& oldPassword,
                                 const QString& newPassword) {
    std::lock_guard lock(m_mutex);
    DemoAccount* account = locate(user);
    if (!account || account->password != oldPassword) return false;
    account->password = newPassword;
    return true;
}

int AccountBook::reportSession(const QString& user, const QString& uniqueId,
                               Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    auto& sessions = m_sessions[user];
    // A repeated id just refreshes its time, so it counts once.
    sessions[uniqueId] = now;
    // With a 600 second window, a report exactly 600 seconds old still counts.
    std::erase_if(sessions, [&](const auto& s) { return now - s.second > m_window; });
    return static_cast<int>(sessions.size());
}

void AccountBook::forgetSessions() {
    std::lock_guard lock(m_mutex);
    m_sessions.clear();
}

}  // namespace vemo::demo
