#pragma once
// The accounts of one run of the demo service: the shipped ones plus the registrations and
// password changes it accepted, and the sessions that reported their status. Thread-safe.

#include <QString>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "demo_data.h"

namespace vemo::demo {

class AccountBook {
  public:
    using Clock = std::chrono::steady_clock;

    AccountBook(std::vector<DemoAccount> accounts, int sessionWindowSeconds);

    // The account when user and password match, else nothing.
    std::optional<DemoAccount> check(const QString& user, const QString& password) const;
    std::optional<DemoAccount> find(const QString& user) const;

    // false when the name is taken.
    bool add(const DemoAccount& account);
    // false when user and old password do not match.
    bool changePassword(const QString& user, const QString& oldPassword,
                        const QString& newPassword);

    // Records that session uniqueid of user reported at now; returns how many distinct sessions
    // of that user reported within the session window up to now.
    int reportSession(const QString& user, const QString& uniqueId, Clock::time_point now);
    void forgetSessions();

  private:
    DemoAccount* locate(const QString& user);
    const DemoAccount* locate(const QString& user) const;

    mutable std::mutex m_mutex;
    std::vector<DemoAccount> m_accounts;
    std::chrono::seconds m_window;
    std::map<QString, std::map<QString, Clock::time_point>> m_sessions;
};

}  // namespace vemo::demo
