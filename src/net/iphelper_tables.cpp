// Readers of the host tables through the table layer in cs().env.nettables.
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "core/client_state.h"
#include "net/iphelper.h"

namespace vemo {

namespace {

platform::NetTables* tables() {
    return cs().env.nettables;
}

quint32 hostOrder(quint32 networkOrder) {
    return qFromBigEndian(networkOrder);
}

const QString kNoEntries = QStringLiteral("no entries.");
const QString kArpEmpty = QStringLiteral(" ARP-cache empty.");

}  // namespace

// Loads nothing: it only tests the pointer, and must succeed before tables() is dereferenced.
bool loadiphlpapi() {
    return tables() != nullptr;
}

// nullopt means the table could not be read; an empty vector means it was read and holds no rows.
std::optional<std::vector<ForwardRow>> getforwardrows() {
    if (!loadiphlpapi()) return std::nullopt;
    std::vector<ForwardRow> rows;
    if (tables()->readRoutes(rows) != 0) return std::nullopt;
    std::stable_sort(rows.begin(), rows.end(), [](const ForwardRow& a, const ForwardRow& b) {
        return std::make_tuple(hostOrder(a.dest), hostOrder(a.mask), a.metric[0], a.ifindex,
                               hostOrder(a.nexthop)) <
               std::make_tuple(hostOrder(b.dest), hostOrder(b.mask), b.metric[0], b.ifindex,
                               hostOrder(b.nexthop));
    });
    return rows;
}

int createipforwardentry(const ForwardRow& row) {
    return loadiphlpapi() ? tables()->createRoute(row) : kIpHelperUnavailable;
}

int deleteipforwardentry(const ForwardRow& row) {
    return loadiphlpapi() ? tables()->deleteRoute(row) : kIpHelperUnavailable;
}

void getroutelines(QStringList* list) {
    if (!list || !loadiphlpapi()) return;
    // Cleared only after the check above, so without the table layer the caller's old lines stay.
    list->clear();
    auto rows = getforwardrows();
    // A failed read leaves the list empty, while an empty table gives one line of text.
    if (!rows) return;
    if (rows->empty()) {
        list->append(kNoEntries);
        return;
    }
    for (const auto& row : *rows) list->append(routeline(row));
}

void getipaddrlines(QStringList* list) {
    if (!list || !loadiphlpapi()) return;
    list->clear();
    std::vector<platform::AddrRow> rows;
    if (tables()->readAddresses(rows) != 0) return;
    if (rows.empty()) {
        list->append(kNoEntries);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const platform::AddrRow& a, const platform::AddrRow& b) {
                         return hostOrder(a.addr) < hostOrder(b.addr);
                     });
    for (const auto& row : rows) list->append(ipaddrline(row));
}

void getarplines(QStringList* list) {
    if (!list || !loadiphlpapi()) return;
    list->clear();
    std::vector<platform::NeighRow> rows;
    int error = tables()->readNeighbours(rows);
    if (error != 0) {
        // Here a failed read becomes a line of its own, unlike in the route and address readers.
        list->append(tables()->errorText(error));
        return;
    }
    if (rows.empty()) {
        list->append(kArpEmpty);
        return;
    }
    for (const auto& row : rows) list->append(arpline(row));
}

void getadapterlines(QStringList* list) {
    if (!list) return;
    list->clear();
    int count = 0;
    std::vector<AdapterInfo> adapters;
    int result = getadapters(count, adapters);
    if (result != 0) {
        // getadapters can fail without a table layer, and then there is no errorText to ask, so
        // the system's text for EOPNOTSUPP stands in.
        list->append(loadiphlpapi() ? tables()->errorText(result)
                                    : QString::fromLocal8Bit(std::strerror(EOPNOTSUPP)));
        return;
    }
    if (adapters.empty()) {
        list->append(kNoEntries);
        return;
    }
    for (const auto& a : adapters) appendadapterlines(a, *list);
}

}  // namespace vemo
