#pragma once
// A dialer served by the privileged helper: every command is a call on the bus and every status
// change arrives as the helper's StatusChanged signal. A command the system's policy refuses
// fails with 20002, one that no helper answers with 20003; any other error of the helper's fails
// it with the code that command gives for a failure of its own (a dial: 633, as when it cannot
// start). Without an answer a connection reads as ended.

#include <QDBusPendingReply>

#include "platform/dialer/dialer.h"

namespace vemo::platform {

class HelperClient;

class HelperDialer : public Dialer {
    Q_OBJECT
  public:
    explicit HelperDialer(HelperClient& helper, QObject* parent = nullptr);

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

  private slots:
    void helperStatusChanged(uint handle, const QString& entryName, uint state,
                             const QString& interfaceName, int pppdExitStatus);

  private:
    // The reply's code; when the helper did not answer, the code of what kept it from
    // answering (failureCode).
    quint32 code(QDBusPendingReply<uint> reply, quint32 failure);

    HelperClient& helper_;
};

}  // namespace vemo::platform
