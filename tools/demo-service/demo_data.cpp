/*
 * Turns the text of an INI file into a DemoData, or into an error message naming the file.
 * readData() walks the sections and hands each one to the function for its kind through a Reader
 * bound to that section; cross-references are checked once all sections are in. Bad input is
 * thrown as a Problem from any depth and caught in loadDemoData(), so a half-filled DemoData does
 * not reach the caller.
 */
#include "demo_data.h"

#include <QFile>
#include <QHostAddress>
#include <QSet>

#include "lines/line_store.h"

namespace vemo::demo {

namespace {

// Holds a reference to the store, so a Reader must not outlive it.
class Reader {
  public:
    Reader(const LineStore& store, QString section)
        : m_store(store), m_section(std::move(section)) {}

    // An empty value counts as missing and gives the fallback.
    QString text(const QString& key, const QString& fallback = {}) const {
        const QString value = m_store.value(m_section, key);
        return value.isEmpty() ? fallback : value;
    }
    // Languages without their own text take the unsuffixed one: with only "name" set, all three
    // entries are equal.
    Texts texts(const QString& key) const {
        return {text(key), text(key + "_en", text(key)), text(key + "_tw", text(key))};
    }
    // Nothing means a bad value, not a missing one. With fallback 2 and minimum 1, an empty value
    // gives 2, while "0" and "abc" give nothing; the fallback itself is not checked against the
    // minimum.
    std::optional<int> number(const QString& key, int fallback, int minimum) const {
        const QString value = text(key);
        if (value.isEmpty()) return fallback;
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < minimum) return std::nullopt;
        return n;
    }

  private:
    const LineStore& m_store;
    QString m_section;
};

struct Problem {
    QString text;
};

// The fallbacks are the values already in data, so the initializers of DemoData serve as defaults.
void readService(const Reader& r, DemoData* data) {
    const auto limit = r.number("session_limit", data->sessionLimit, 1);
    const auto window = r.number("session_window_seconds", data->sessionWindowSeconds, 1);
    const auto days = r.number("new_account_days", data->newAccountDays, 0);
    // Checked before the first assignment, because the optionals are dereferenced below.
    if (!limit || !window || !days) throw Problem{"[service]: numbers must be whole and positive"};
    data->sessionLimit = *limit;
    data->sessionWindowSeconds = *window;
    data->newAccountDays = *days;
    data->directIp = r.text("direct_ip", data->directIp);
    data->updateMode = r.text("update_mode", data->updateMode);
    data->changeIpFlag = r.text("change_ip_flag", data->changeIpFlag);
    // A missing key means open; any other word than "open" closes registration.
    data->registrationOpen = r.text("registration", "open") == QLatin1String("open");
}

DemoAccount readAccount(const Reader& r, const QString& user) {
    DemoAccount account;
    account.user = user;
    account.password = r.text("password");
    account.state = r.text("state", "normal");
    // Needs account.state to be read first, as that is the fallback.
    account.validity = r.text("validity", account.state);
    account.overLimit = r.text("status") == QLatin1String("limit");
    const auto days = r.number("days", 30, 0);
    account.info = r.texts("info");
    static const QSet<QString> states{"normal", "expire", "useup"};
    // "error" is allowed here but not as a state, because it is only meant for an account that
    // logs in and fails at a later check.
    static const QSet<QString> validities{"normal", "expire", "useup", "error"};
    if (user.isEmpty() || account.password.isEmpty() || !days || !states.contains(account.state) ||
        !validities.contains(account.validity)) {
        throw Problem{"[account:" + user +
                      "]: needs a user, a password, a whole days count, "
                      "state normal, expire or useup and validity normal, expire, useup or error"};
    }
    account.days = *days;
    return account;
}

DemoLine readLine(const Reader& r, const QString& id) {
    DemoLine line;
    line.areaId = r.text("area");
    line.names = r.texts("name");
    line.address = r.text("address");
    line.rate = r.text("rate", "100%");
    line.l2tp = r.text("l2tp", "1");
    line.kind = r.text("kind", "1");
    line.ipCheck = r.text("ipcheck", "own");
    line.dialUser = r.text("dial_user");
    line.dialPassword = r.text("dial_password");
    static const QSet<QString> modes{"own", "issued", "issued-user", "unknown"};
    QHostAddress address;
    // Checking names[0] is enough, since the other two languages fall back to it.
    const bool fieldsOk = !line.names[0].isEmpty() && !line.rate.isEmpty() &&
                          !line.l2tp.isEmpty() && !line.kind.isEmpty();
    // QHostAddress also parses IPv6, hence the separate protocol test. The area is not checked
    // here because its section may come later in the file.
    if (!fieldsOk || !address.setAddress(line.address) ||
        address.protocol() != QAbstractSocket::IPv4Protocol || !modes.contains(line.ipCheck)) {
        throw Problem{"[line:" + id +
                      "]: needs a name, an IPv4 address, non-empty rate, l2tp and kind, and "
                      "ipcheck own, issued, issued-user or unknown"};
    }
    return line;
}

// Runs after the last section, so areas and lines may stand in any order. A second account of the
// same name is refused because AccountBook looks accounts up by name and stops at the first match.
void checkReferences(const DemoData& data) {
    QSet<QString> users;
    for (const auto& account : data.accounts) {
        if (users.contains(account.user)) throw Problem{"account " + account.user + " twice"};
        users.insert(account.user);
    }
    QSet<QString> areas;
    for (const auto& area : data.areas) areas.insert(area.id);
    for (const auto& line : data.lines) {
        if (!areas.contains(line.areaId))
            throw Problem{"a line names the unknown area " + line.areaId};
    }
}

DemoData readData(const LineStore& store) {
    DemoData data;
    for (const QString& section : store.sectionNames()) {
        const Reader r(store, section);
        // Everything after the first colon: "account:demo" gives "demo", "line:a:b" gives "a:b"
        // and "service" gives an empty id.
        const QString id = section.section(':', 1);
        if (section == QLatin1String("service")) {
            readService(r, &data);
        } else if (section.startsWith("account:")) {
            data.accounts.push_back(readAccount(r, id));
        } else if (section.startsWith("area:")) {
            data.areas.push_back({id, r.texts("name")});
        } else if (section.startsWith("line:")) {
            data.lines.push_back(readLine(r, id));
        } else {
            // A mistyped section name stops loading instead of being dropped silently.
            throw Problem{"unknown section [" + section + "]"};
        }
    }
    checkReferences(data);
    return data;
}

}  // namespace

std::optional<DemoData> loadDemoData(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = path + ": " + file.errorString();
        return std::nullopt;
    }
    try {
        // The temporary LineStore lives until readData() has returned, which covers the references
        // the Readers hold.
        return readData(LineStore(QString::fromUtf8(file.readAll())));
    } catch (const Problem& problem) {
        if (error) *error = path + ": " + problem.text;
        return std::nullopt;
    }
}

}  // namespace vemo::demo
