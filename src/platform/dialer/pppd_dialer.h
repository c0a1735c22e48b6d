#pragma once
// The dialer over pppd: an entry is a pppd options file (mode 0600) in the phonebook folder;
// PPTP runs pppd with the pptp program as its pty, L2TP runs xl2tpd with a per-dial
// configuration whose LAC runs pppd on the entry. pppd reports the link up through
// up_sdnotify on a notify socket of the dial's own; its exit status becomes the dial's error.
// Each entry's files and processes are recorded in the dial journal before they appear, and
// the children end with the process that started them.

#include <QProcess>
#include <map>
#include <memory>

#include "platform/dialer/dial_record.h"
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
        QStringList runtimeFiles;  // the notify socket first
        bool replacesDefaultRoute = false;
        ProcessIdentity childProcess;
        ProcessIdentity helperLink;      // the pppd of an L2TP dial's xl2tpd, once the link is up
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
    quint32 startDial(Connection& connection);
    bool startChild(Connection& connection, const QString& entryName);
    bool isDialsPppd(const Connection& connection, qint64 pid) const;
    void linkReady(quint32 handle, qint64 pppdPid);
    void childFinished(quint32 handle, int exitCode, QProcess::ExitStatus exitStatus);
    void readHelperOutput(quint32 handle);
    void endHelperLink(Connection& connection);
    void releaseFiles(Connection& connection);
    Connection* find(quint32 handle);
    const Connection* runningConnectionOf(const QString& entryName) const;
    DialRecord hostStateOf(const QString& entryName) const;
    // Writes what the entry has on the host now to the journal (forgets it when nothing);
    // false when it could not be written.
    bool recordHostState(const QString& entryName);
    bool recordHostState(const QString& entryName, const DialRecord& record);

    DialerSettings settings_;
    std::map<QString, Entry> entries_;
    std::map<quint32, std::unique_ptr<Connection>> connections_;
    std::map<QString, QString> recordIds_;  // entry name -> journal record
    quint32 nextHandle_ = 1;
};

}  // namespace vemo::platform
