/*
 * Serves link, address, neighbour and route reads from four in-memory vectors and applies route
 * and link changes to those vectors alone. Reads copy a whole table out under one mutex and
 * changes take the same mutex, so a caller gets rows it can keep while the tables move on.
 * Failures come back as errno values, which errorText turns into words. Rows hang together by
 * interface index: a route can be created only on a link that is present, so addPointToPointLink
 * has to come before the routes over it, and removeLink sweeps out the rows that refer to its
 * index.
 */
#include "platform/simulated/simulated_net_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vemo::platform {

namespace {

constexpr quint32 kIanaPpp = 23;
constexpr quint32 kHostMask = 0xffffffffu;

// Stricter than the duplicate test in createRoute: next hop and interface must match too, so a
// delete that names another gateway finds nothing and gets ESRCH.
bool sameRoute(const ForwardRow& a, const ForwardRow& b) {
    return a.dest == b.dest && a.mask == b.mask && a.nextHop == b.nextHop &&
           a.interfaceIndex == b.interfaceIndex && a.metric[0] == b.metric[0];
}

template <typename Row>
int copyRows(std::mutex& mutex, const std::vector<Row>& table, std::vector<Row>& rows) {
    std::lock_guard guard(mutex);
    rows = table;
    return 0;
}

}  // namespace

SimulatedNetTables::SimulatedNetTables(NetTables& source) {
    source.readLinks(links_);
    source.readAddresses(addresses_);
    source.readNeighbours(neighbours_);
    source.readRoutes(routes_);
}

SimulatedNetTables::SimulatedNetTables(std::vector<LinkRow> links, std::vector<AddrRow> addresses,
                                       std::vector<ForwardRow> routes)
    : links_(std::move(links)), addresses_(std::move(addresses)), routes_(std::move(routes)) {}

int SimulatedNetTables::readRoutes(std::vector<ForwardRow>& rows) {
    return copyRows(mutex_, routes_, rows);
}

int SimulatedNetTables::readAddresses(std::vector<AddrRow>& rows) {
    return copyRows(mutex_, addresses_, rows);
}

int SimulatedNetTables::readNeighbours(std::vector<NeighRow>& rows) {
    return copyRows(mutex_, neighbours_, rows);
}

int SimulatedNetTables::readLinks(std::vector<LinkRow>& rows) {
    return copyRows(mutex_, links_, rows);
}

// Takes no lock itself: the caller must hold mutex_, and since that mutex is not recursive,
// locking here would hang createRoute.
bool SimulatedNetTables::hasLink(quint32 index) const {
    return std::any_of(links_.begin(), links_.end(),
                       [index](const LinkRow& link) { return link.index == index; });
}

int SimulatedNetTables::createRoute(const ForwardRow& row) {
    std::lock_guard guard(mutex_);
    if (!hasLink(row.interfaceIndex)) return ENODEV;
    // The kernel keys a main-table route by destination, prefix and metric.
    const bool exists = std::any_of(routes_.begin(), routes_.end(), [&](const ForwardRow& r) {
        return r.dest == row.dest && r.mask == row.mask && r.metric[0] == row.metric[0];
    });
    if (exists) return EEXIST;
    ForwardRow stored = row;
    // The type in the caller's row is overridden: 4 with a next hop, 3 without one.
    stored.type = row.nextHop != 0 ? 4 : 3;
    routes_.push_back(stored);
    return 0;
}

int SimulatedNetTables::deleteRoute(const ForwardRow& row) {
    std::lock_guard guard(mutex_);
    const auto found = std::find_if(routes_.begin(), routes_.end(),
                                    [&](const ForwardRow& r) { return sameRoute(r, row); });
    if (found == routes_.end()) return ESRCH;
    routes_.erase(found);
    return 0;
}

QString SimulatedNetTables::errorText(int code) const {
    return QString::fromLocal8Bit(std::strerror(code));
}

quint32 SimulatedNetTables::addPointToPointLink(const QString& name, quint32 address) {
    std::lock_guard guard(mutex_);
    quint32 index = 1;
    // One above the highest index in use: links 1, 2 and 5 give 6, and an empty table gives 1. An
    // index can come round again once its link is removed, so removeLink must leave no rows behind
    // that a new link would inherit.
    for (const LinkRow& link : links_) index = std::max(index, link.index + 1);
    LinkRow link;
    link.index = index;
    link.name = name;
    link.ifType = kIanaPpp;
    links_.push_back(link);
    addresses_.push_back(AddrRow{address, index, kHostMask, 0, 65535, false});
    return index;
}

void SimulatedNetTables::removeLink(const QString& name) {
    std::lock_guard guard(mutex_);
    const auto link = std::find_if(links_.begin(), links_.end(),
                                   [&](const LinkRow& l) { return l.name == name; });
    if (link == links_.end()) return;
    // Copied out first, because the erase invalidates the iterator and the sweeps below still need
    // the index.
    const quint32 index = link->index;
    links_.erase(link);
    std::erase_if(addresses_, [index](const AddrRow& a) { return a.interfaceIndex == index; });
    std::erase_if(neighbours_, [index](const NeighRow& n) { return n.interfaceIndex == index; });
    std::erase_if(routes_, [index](const ForwardRow& r) { return r.interfaceIndex == index; });
}

}  // namespace vemo::platform
