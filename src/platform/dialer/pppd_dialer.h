#pragma once
// The dialer over pppd: an entry is a pppd options file (mode 0600) in the phonebook folder;
// PPTP runs pppd with the pptp program as its pty, L2TP runs xl2tpd with a per-dial
// configuration whose LAC runs pppd on the entry. pppd reports the link up through
// up_sdnotify on a notify socket of the dial's own; its exit status becomes the dial's error.

#include <QProcess>
#include <map>
#include <memory>

#include "platform/dialer/dialer.h"
#include "platform/dialer/pppd_exit.h"

namespace vemo::platform {

class NotifySocket;

class PppdDialer : public Dialer {
    Q_OBJECT
  public:
    explicit PppdDialer(DialerSettings settings, QObject* parent = nullptr);
    ~PppdDialer() override;

    quint32 writeEntry(const QString& entryName, const EntryProperties& properties) override;
    quint32 writeDialCredentials(const QString& entryName,
                                 const DialCredentials& credentials) override;
    quint32 checkDialCredentials(const QString& entryName) override;
    quint32 validateEntryName(const QString& entryName) override;
    quint32 deleteEntry(const QString& entryName) override;
    quint32 dial(const QString& entryName, quint32* handle) override;
    ConnectionStatus currentStatus(quint32 handle) override;
    quint32 hangUp(quint32 handle, int waitMs) override;
    std::optional<ActiveConnection> firstActiveConnection() override;
    ByteCounts byteCounts(quint32 handle) override;
    void resetByteCounts() override;
    QString clientAddress(quint32 handle) override;
    bool simulated() const override { return false; }

  private:
    struct Entry {
        EntryProperties properties;
        bool hasCredentials = false;
    };
    struct Connection {
        ConnectionStatus status;
        TunnelProtocol protocol = TunnelProtocol::Pptp;
        std::unique_ptr<QProcess> child;  // pppd, or xl2tpd for L2TP
        std::unique_ptr<NotifySocket> notify;
        QStringList runtimeFiles;
        QByteArray helperOutput;         // xl2tpd's unread log text
        std::optional<PppdEnd> l2tpEnd;  // how xl2tpd's pppd ended, from its log
        bool linkUp = false;
        bool hangingUp = false;
        ByteCounts baseline;
    };

    QString entryPath(const QString& entryName) const;
    quint32 storeEntryFile(const QString& entryName, const Entry& entry,
                           const DialCredentials* credentials);
    bool prepareRuntimeFolder() const;
    bool startChild(Connection& connection, const QString& entryName);
    void linkReady(quint32 handle);
    void childFinished(quint32 handle, int exitCode, QProcess::ExitStatus exitStatus);
    void readHelperOutput(quint32 handle);
    void endHelperLink(Connection& connection);
    void releaseFiles(Connection& connection);
    Connection* find(quint32 handle);

    DialerSettings settings_;
    std::map<QString, Entry> entries_;
    std::map<quint32, std::unique_ptr<Connection>> connections_;
    quint32 nextHandle_ = 1;
};

}  // namespace vemo::platform
