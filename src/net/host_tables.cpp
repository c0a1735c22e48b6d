/*
 * Reads and changes the host's IPv4 tables through the table layer, and renders them as text
 * lists. forwardRows is the central read: it sorts a fresh copy, which hasRoute, deleteRoute and
 * routeLines then use. deleteRoute and putBackRoute check that copy with sameRow, because the
 * layer's own answer does not settle whether one exact row is present. No rows are kept between
 * calls, so each answer shows the table at the time of that read.
 */
#include "net/host_tables.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace vemo {

namespace {

quint32 hostOrder(quint32 networkOrder) {
    return qFromBigEndian(networkOrder);
}

// RT_TABLE_MAIN: the table a row of table 0 is written to.
constexpr quint32 kMainTable = 254;

const QString kNoEntries = QStringLiteral("no entries.");
const QString kArpEmpty = QStringLiteral(" ARP-cache empty.");

}  // namespace

std::optional<std::vector<ForwardRow>> HostTables::forwardRows() const {
    if (!available()) return std::nullopt;
    std::vector<ForwardRow> rows;
    if (tables_->readRoutes(rows) != 0) return std::nullopt;
    std::stable_sort(rows.begin(), rows.end(), [](const ForwardRow& a, const ForwardRow& b) {
        // Only the addresses are converted; metric and interface index are already plain numbers.
        return std::make_tuple(hostOrder(a.dest), hostOrder(a.mask), a.metric[0], a.interfaceIndex,
                               hostOrder(a.nextHop)) <
               std::make_tuple(hostOrder(b.dest), hostOrder(b.mask), b.metric[0], b.interfaceIndex,
                               hostOrder(b.nextHop));
    });
    return rows;
}

bool sameRow(const ForwardRow& a, const ForwardRow& b) {
    // A recorded row with table 0 must match the same route read back with table 254, so both
    // sides are mapped before comparing. Type, protocol and next hop AS are left out of the
    // comparison.
    const auto table = [](quint32 t) { return t == 0 ? kMainTable : t; };
    return a.dest == b.dest && a.mask == b.mask && a.nextHop == b.nextHop &&
           a.interfaceIndex == b.interfaceIndex && a.metric[0] == b.metric[0] &&
           table(a.table) == table(b.table);
}

std::optional<std::vector<platform::AddrRow>> HostTables::addressRows() const {
    if (!available()) return std::nullopt;
    std::vector<platform::AddrRow> rows;
    if (tables_->readAddresses(rows) != 0) return std::nullopt;
    return rows;
}

int HostTables::createRoute(const ForwardRow& row) const {
    return available() ? tables_->createRoute(row) : kIpHelperUnavailable;
}

bool HostTables::hasRoute(const ForwardRow& row) const {
    const auto rows = forwardRows();
    return rows && std::any_of(rows->begin(), rows->end(),
                               [&](const ForwardRow& r) { return sameRow(r, row); });
}

int HostTables::deleteRoute(const ForwardRow& row) const {
    if (!available()) return kIpHelperUnavailable;
    // ESRCH is given only when the table was read and lacks the row. If the read fails, the delete
    // goes to the layer unchecked.
    if (const auto rows = forwardRows();
        rows && std::none_of(rows->begin(), rows->end(),
                             [&](const ForwardRow& r) { return sameRow(r, row); }))
        return ESRCH;
    return tables_->deleteRoute(row);
}

int HostTables::putBackRoute(const ForwardRow& row) const {
    if (!available()) return kIpHelperUnavailable;
    const int rc = tables_->createRoute(row);
    // EEXIST alone does not tell whether the recorded row or a different one is in the way, so the
    // table is looked at next; 0 and other errors are final.
    if (rc != EEXIST) return rc;
    if (hasRoute(row)) return 0;
    // An append is refused only for an identical route: that one is the recorded row. (The
    // table read keeps one row per destination, prefix and metric, so it may not show it.)
    const int appended = tables_->appendRoute(row);
    return appended == EEXIST ? 0 : appended;
}

bool HostTables::linkExists(quint32 interfaceIndex) const {
    std::vector<platform::LinkRow> links;
    // A failed read must not make a link look gone, so it counts as present.
    if (!available() || tables_->readLinks(links) != 0) return true;
    return std::any_of(links.begin(), links.end(),
                       [&](const platform::LinkRow& l) { return l.index == interfaceIndex; });
}

QString HostTables::linkName(quint32 interfaceIndex) const {
    std::vector<platform::LinkRow> links;
    if (!available() || tables_->readLinks(links) != 0) return {};
    for (const platform::LinkRow& link : links)
        if (link.index == interfaceIndex) return link.name;
    return {};
}

void HostTables::routeLines(QStringList* list) const {
    if (!list || !available()) return;
    list->clear();
    auto rows = forwardRows();
    if (!rows) return;
    // An empty table gives one line of text, while an unreadable one leaves the list empty, so
    // callers can tell them apart.
    if (rows->empty()) {
        list->append(kNoEntries);
        return;
    }
    for (const auto& row : *rows) list->append(routeLine(row));
}

void HostTables::addressLines(QStringList* list) const {
    if (!list || !available()) return;
    list->clear();
    std::vector<platform::AddrRow> rows;
    if (tables_->readAddresses(rows) != 0) return;
    if (rows.empty()) {
        list->append(kNoEntries);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const platform::AddrRow& a, const platform::AddrRow& b) {
                         // Sorted by numeric address; rows with equal addresses keep the layer's
                         // order.
                         return hostOrder(a.addr) < hostOrder(b.addr);
                     });
    for (const auto& row : rows) list->append(addressLine(row));
}

void HostTables::neighbourLines(QStringList* list) const {
    if (!list || !available()) return;
    list->clear();
    std::vector<platform::NeighRow> rows;
    int error = tables_->readNeighbours(rows);
    if (error != 0) {
        list->append(tables_->errorText(error));
        return;
    }
    if (rows.empty()) {
        list->append(kArpEmpty);
        return;
    }
    for (const auto& row : rows) list->append(neighbourLine(row));
}

void HostTables::adapterLines(QStringList* list) const {
    if (!list) return;
    list->clear();
    int count = 0;
    std::vector<AdapterInfo> records;
    int result = adapters(count, records);
    if (result != 0) {
        // Unlike the other lists, this one is cleared and given an error text even without a table
        // layer. errorText needs the layer, so the system's text for EOPNOTSUPP stands in.
        list->append(available() ? tables_->errorText(result)
                                 : QString::fromLocal8Bit(std::strerror(EOPNOTSUPP)));
        return;
    }
    if (records.empty()) {
        list->append(kNoEntries);
        return;
    }
    for (const auto& a : records) appendAdapterLines(a, *list);
}

}  // namespace vemo
