#pragma once
// The real systemd-resolved (Debian 12's, 252) in a test's network namespace on a test's bus,
// never installed on the host: the package is fetched with `apt-get download` into the build
// tree on first use and unpacked there; the daemon runs in a mount namespace of its own
// (resolved_in_namespace.sh) and is stopped with this object.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vemo::test {

class Netns;

// The unpacked systemd-resolved program, fetched when missing; "" with *error when it cannot be.
QString unpackedResolved(QString* error);

class RealResolved {
  public:
    RealResolved(const Netns& ns, const QString& busAddress);
    ~RealResolved();
    RealResolved(const RealResolved&) = delete;
    RealResolved& operator=(const RealResolved&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    // The package's resolvectl on the test's bus, in the namespace; true when it exits 0.
    bool resolvectl(const QStringList& args, QString* output = nullptr) const;

  private:
    QString namespaceName_;
    QString busAddress_;
    QString program_;
    QString error_;
    QTemporaryDir state_;
    QProcess daemon_;
};

}  // namespace vemo::test
