#pragma once
// The dialer: phonebook entries, dials, their state, hang-up and byte counts, with the result
// and error codes of the remote access API the connection engine was built on.
//
// How it is used (one connection at a time is the normal case, several are allowed):
//   1. writeEntry(name, properties)        -> 0, or a code (123 bad name, 87 refused address)
//      writeDialCredentials(name, creds)   -> 0, or a code (623 no such entry)
//   2. dial(name, &handle)                 -> 0 and a handle, or a code; the dial runs on
//      (pppd as a child) and its progress arrives as statusChanged(ConnectionStatus):
//        state < 602       dialing
//        state 602..1000   the dial or the link failed; state is the error code
//        state 20000..     the same, for a failure only this system has (to 20999)
//        state 8192        the link is up ("Connected/Online"), interfaceName is set
//        state 8193        the link ended without an error (hung up by us, or by the peer)
//      currentStatus(handle) answers the same at any time, so a status timer can poll it
//      instead of listening.
//   3. hangUp(handle, waitMs) ends the dial or link, waiting up to waitMs before it kills.
//   4. deleteEntry(name) once the entry is no longer needed; a running link keeps running.
// Everything is called on the thread that owns the dialer (the UI thread), and statusChanged
// is emitted on that thread from its event loop, never from inside a call; a hang-up reports
// state 8193 that way too, after the handle is already forgotten. Commands take and events
// carry plain values only, so the same interface can be served by another process.
//
// Backends: pppd (PPTP with the pptp program as pppd's pty, L2TP through xl2tpd), and a
// simulated one that changes nothing on the host. makeDialer chooses by settings.

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace vemo::platform {

class Clock;
class DialJournal;
class SimulatedNetTables;

// Codes of the remote access API (results, states and errors share one number space).
struct RasCode {
    static constexpr quint32 kSuccess = 0;
    static constexpr quint32 kInvalidHandle = 6;
    static constexpr quint32 kInvalidParameter = 87;
    static constexpr quint32 kInvalidName = 123;
    static constexpr quint32 kAlreadyExists = 183;
    static constexpr quint32 kCannotWritePhonebook = 621;
    static constexpr quint32 kCannotFindEntry = 623;
    static constexpr quint32 kPortNotAvailable = 633;
    static constexpr quint32 kRemoteDisconnected = 619;
    static constexpr quint32 kAuthenticationFailed = 691;
    static constexpr quint32 kPppNotConverging = 720;
    static constexpr quint32 kDialAlreadyInProgress = 756;
    static constexpr quint32 kVpnUnreachable = 800;
    static constexpr quint32 kFirstError = 602;  // below: the dial is still in progress
    static constexpr quint32 kLastError = 1000;

    // Failures only this system has, with no remote access error behind them. The remote
    // access API keeps 600..999 for its errors and 4096 up and 8192 up for connection states,
    // and the other codes here are its system's error codes, all below 16000: from 20000 on a
    // code can never be read as one of theirs, and the engine tells these apart by number.
    static constexpr quint32 kFirstLinuxError = 20000;
    static constexpr quint32 kNoPppSupport = 20001;         // no /dev/ppp, or pppd found no PPP (4)
    static constexpr quint32 kHelperNotAuthorized = 20002;  // polkit did not authorise the user
    static constexpr quint32 kHelperUnreachable = 20003;    // nothing answers as the helper
    static constexpr quint32 kLastLinuxError = 20999;

    // Connection states.
    static constexpr quint32 kOpenPort = 0;
    static constexpr quint32 kConnectDevice = 2;
    static constexpr quint32 kConnected = 8192;
    static constexpr quint32 kDisconnected = 8193;
};

enum class TunnelProtocol { Pptp, L2tp };

// Data encryption of the link (MPPE).
enum class EncryptionType { None, Optional, Require, Require128Bit };

// The properties of a phonebook entry. defaultEntryProperties() is the starting point of every
// entry (TCP/IP, header compression, remote default gateway, no idle disconnect).
struct EntryProperties {
    TunnelProtocol protocol = TunnelProtocol::Pptp;
    QString deviceName;     // the tunnel device's shown name; kept with the entry as a comment
    QString serverAddress;  // host name or dotted IPv4 address of the VPN server
    bool useTcpIp = true;
    bool headerCompression = true;
    bool softwareCompression = false;
    bool remoteDefaultGateway = true;
    bool idleDisconnect = false;
    EncryptionType encryption = EncryptionType::Optional;
    // Authentication protocols the client may use. When none is chosen, requiring an
    // encrypted password refuses PAP only.
    bool requireEncryptedPassword = false;
    bool allowPap = false;
    bool allowChap = false;
    bool allowMsChap = false;
    bool allowMsChap2 = false;
};

EntryProperties defaultEntryProperties();

struct DialCredentials {
    QString userName;
    QString password;
};

struct ConnectionStatus {
    quint32 handle = 0;
    QString entryName;
    quint32 state = RasCode::kDisconnected;  // see the top of this file
    QString stateText;                       // connectionStateText(state)
    QString interfaceName;                   // set from the moment the link is up
    int pppdExitStatus = -1;                 // pppd's exit status once it ended, else -1
};

struct ActiveConnection {
    quint32 handle = 0;
    QString entryName;
};

struct ByteCounts {
    quint64 sent = 0;
    quint64 received = 0;
};

class Dialer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Writes (replacing) the entry. 123 for a name that cannot be an entry name; 87 when the
    // server address is not a host name or dotted IPv4 address (isHostNameOrIpv4 in
    // outside_input.h is the same check) or a configured path is not plain; 621 when the
    // phonebook cannot be written.
    virtual quint32 writeEntry(const QString& entryName, const EntryProperties& properties) = 0;
    // Stores the user name and password with the entry. 623 when the entry does not exist.
    virtual quint32 writeDialCredentials(const QString& entryName,
                                         const DialCredentials& credentials) = 0;
    // 0 when the entry exists with credentials stored, else 623.
    virtual quint32 checkDialCredentials(const QString& entryName) = 0;
    // 0 when no entry of that name exists, 183 when one does, 123 for an unusable name.
    virtual quint32 validateEntryName(const QString& entryName) = 0;
    // Removes the entry; 623 when there is none. A link dialed from it keeps running.
    virtual quint32 deleteEntry(const QString& entryName) = 0;

    // Starts dialing the entry with its stored credentials; *handle is the connection's
    // handle (never 0) on success. 623 without such an entry, 756 while the entry is already
    // being dialed or connected, 633 when pppd (or xl2tpd) cannot be started, 20001 when the
    // kernel has no PPP device.
    virtual quint32 dial(const QString& entryName, quint32* handle) = 0;
    // The connection's state now; state 8193 for a handle that is unknown or 0.
    virtual ConnectionStatus currentStatus(quint32 handle) = 0;
    // Ends the dial or link: asks it to end, waits up to waitMs, then kills (pppd needs about
    // 10 s for its own exit work, kPppdExitGraceMs in dial_cleanup.h). The handle is forgotten
    // afterwards. 6 for an unknown handle.
    virtual quint32 hangUp(quint32 handle, int waitMs) = 0;
    // The first connection that is dialing or up, in dial order.
    virtual std::optional<ActiveConnection> firstActiveConnection() = 0;

    // Bytes the connection's interface sent and received since the link came up or since the
    // last resetByteCounts(), whichever is later; zeros when the link is not up.
    virtual ByteCounts byteCounts(quint32 handle) = 0;
    virtual void resetByteCounts() = 0;
    // The tunnel's own IPv4 address (dotted), "" when the link is not up.
    virtual QString clientAddress(quint32 handle) = 0;

    // True for the backend that changes nothing on the host.
    virtual bool simulated() const = 0;

  signals:
    void statusChanged(const vemo::platform::ConnectionStatus& status);

  protected:
    // Gives status the state and its text, and emits it from the event loop.
    void reportState(ConnectionStatus& status, quint32 state);
    // What currentStatus answers for a handle the backend does not know.
    static ConnectionStatus unknownConnection(quint32 handle);
    // now minus baseline, never below zero (counters can restart under a baseline).
    static ByteCounts countsSince(const ByteCounts& now, const ByteCounts& baseline);
};

// Where a dial's files and programs are, and how the simulated backend behaves.
struct DialerSettings {
    bool simulated = false;
    // Entries with the dial's password: on the runtime tmpfs, so none outlives a reboot on disk
    // (created mode 0700, the files 0600).
    QString phonebookFolder = QStringLiteral("/run/vemoipclient/phonebook");
    // Notify sockets and per-dial xl2tpd files (created mode 0700).
    QString runtimeFolder = QStringLiteral("/run/vemoipclient");
    // Where pppd writes "ppp-<linkname>.pid" (fixed in pppd at /var/run).
    QString linkPidFolder = QStringLiteral("/var/run");
    QString statisticsFolder = QStringLiteral("/sys/class/net");
    QString pppdProgram = QStringLiteral("/usr/sbin/pppd");
    QString pptpProgram = QStringLiteral("/usr/sbin/pptp");
    QString xl2tpdProgram = QStringLiteral("/usr/sbin/xl2tpd");
    // The kernel's PPP device, which pppd needs; without it a dial fails at once (20001).
    QString pppDevice = QStringLiteral("/dev/ppp");
    // Where the pppd backend records each dial before it touches the host (dial_record.h);
    // nullptr: dials are not recorded.
    DialJournal* journal = nullptr;

    // Simulated backend: the link comes up after simulatedLinkUpMs; a failure code ends every
    // dial (or those of one server) with that code instead; a drop time ends an up link (state 619)
    // after that long.
    int simulatedLinkUpMs = 1000;
    quint32 simulatedFailureCode = 0;
    // Per server address: dials of entries with that server fail with the code instead.
    QHash<QString, quint32> simulatedFailures;
    int simulatedDropAfterMs = 0;  // 0 = never
    // Optional: the simulated link appears in these tables while it is up.
    SimulatedNetTables* simulatedTables = nullptr;
};

// The backend the settings choose. The simulated one times itself on clock (a real clock when
// nullptr); the pppd backend does not use it.
std::unique_ptr<Dialer> makeDialer(const DialerSettings& settings, Clock* clock = nullptr);

// The text for a connection state or error code (the message text of a status, and the text
// shown with an error code); "Connected/Online" for 8192.
QString connectionStateText(quint32 state);
QString rasErrorText(quint32 code);

}  // namespace vemo::platform

Q_DECLARE_METATYPE(vemo::platform::ConnectionStatus)
