#pragma once
// Copies of files for a child started as another user. A checkout may sit in a home that only
// its owner can enter (Debian makes every home 0700), so what such a child executes or reads is
// copied into a temporary folder that every user can read, and removed with it.

#include <QString>
#include <QTemporaryDir>

namespace vemo::test {

class SharedCopies {
  public:
    SharedCopies();
    SharedCopies(const SharedCopies&) = delete;
    SharedCopies& operator=(const SharedCopies&) = delete;

    // False when the folder could not be made; error() says why.
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The path of a copy of path that every user can read (and execute when the original is
    // executable), or "" with error() set when it cannot be made.
    QString add(const QString& path);

  private:
    QTemporaryDir dir_;
    QString error_;
};

}  // namespace vemo::test
