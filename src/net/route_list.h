#pragma once
// A route list: a fixed number of entries, most of them free. Only the entries up to the last
// one written take memory, so the six lists of a client cost nothing until routes are built;
// allocated whole, they were megabytes touched before the first window.

#include <QString>
#include <cstddef>
#include <vector>

namespace vemo {

struct RouteEntry {
    QString destination;  // empty: the entry is free
    QString mask;
    QString gateway;
};

class RouteList {
  public:
    explicit RouteList(std::size_t length) : length_(length) {}

    // The number of entries, free ones included.
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    // Sets the number of entries; entries past it are dropped.
    void resize(std::size_t length);
    // The entry at i (below size()); writing through it stores the entries up to i.
    RouteEntry& operator[](std::size_t i);
    // The entry at i, or a free entry when it was never written.
    const RouteEntry& operator[](std::size_t i) const;
    // Makes every entry free.
    void freeAll();

    // The entries written so far and those before them; every later entry is free.
    std::vector<RouteEntry>::const_iterator begin() const { return stored_.begin(); }
    std::vector<RouteEntry>::const_iterator end() const { return stored_.end(); }

  private:
    std::size_t length_;
    std::vector<RouteEntry> stored_;
};

}  // namespace vemo
