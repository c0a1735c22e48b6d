#pragma once
// Journal of the host changes the client made and has not undone yet, kept in the machine hive
// so that a client that died (or was killed) with the local network cut off can put the
// machine back at its next start, or through `vemoipclient --restore-network`.
// Every entry is written before (or as) its change is made and removed once it is undone.
// Dials are kept here too (the dialer records them), and undone first: their processes end
// and their files go before routes and DNS servers are put back.

#include <QString>
#include <QStringList>
#include <optional>

#include "net/host_tables.h"
#include "platform/dialer/dial_record.h"
#include "platform/netlink/net_tables.h"

namespace vemo {

namespace platform {
class Registry;
}

class HostJournal : public platform::DialJournal {
  public:
    // Below HKEY_LOCAL_MACHINE.
    static const QString kKey;

    // registry nullptr: nothing can be recorded (so no change may be made) and there is nothing
    // to undo. tables: where routes are undone and default routes put back.
    explicit HostJournal(platform::Registry* registry, HostTables tables = {});

    // A route the client adds; undone by deleting it. Returns the entry's name, empty when the
    // entry could not be written (then the change must not be made).
    QString recordAddedRoute(const platform::ForwardRow& row);
    // A route the client deletes, with its whole row; undone by adding it back. As above.
    QString recordDeletedRoute(const platform::ForwardRow& row);
    // Whether the journal holds the route, compared whole, as one the client added.
    bool hasAddedRoute(const platform::ForwardRow& row);
    // Drops one entry (a change that the system refused).
    void forget(const QString& entryName);
    // Forget the entries of that kind for this route, compared whole (sameRow of host_tables.h:
    // the change was refused, or has been undone by the normal course).
    void forgetAddedRoute(const platform::ForwardRow& row);
    void forgetDeletedRoute(const platform::ForwardRow& row);

    // The DNS servers of an adapter before the client's first write to it. False when the entry
    // could not be written.
    bool recordDns(const QString& adapter, const QString& nameServer,
                   const QString& dhcpNameServer);
    // The adapter's entry now says these servers, written over the one there in one step (a
    // crash meanwhile leaves the old entry or the new one, never none); made when there is none.
    // False when it could not be written.
    bool replaceDns(const QString& adapter, const QString& nameServer,
                    const QString& dhcpNameServer);
    // The "NameServer" value recorded for the adapter, when there is an entry.
    std::optional<QString> recordedNameServer(const QString& adapter);
    void forgetDns(const QString& adapter);
    // Undoes the adapter's DNS entry now, as undo() would (its adapter may be gone), and drops
    // it: the connection that wrote it ended. True when no entry of the adapter is left.
    bool putBackDns(const QString& adapter);

    // The client's firewall table, recorded before it is made; undone by removing it. Empty
    // when the entry could not be written (then the table must not be made).
    QString recordFirewallTable();
    void forgetFirewallTable();

    // What a dial has on the host (see platform/dialer/dial_record.h). A dial that replaces
    // the default route keeps the default routes of its first record, taken then.
    QString recordDial(const QString& id, const platform::DialRecord& record) override;
    void forgetDial(const QString& id) override;
    void restoreReplacedDefaultRoutes(const QString& id) override;

    bool isEmpty();
    // Entries that cannot be read (not a string, or not an entry this client writes); undo
    // leaves them where they are.
    int unreadableEntries();
    // What an undo did not do as recorded, one line per entry.
    struct UndoReport {
        QStringList notUndone;    // still in force: kept for the next try
        QStringList journalKept;  // undone, but the entry could not be removed
        QStringList remarks;      // done another way than recorded, and why
    };
    // Undoes every entry, newest first; entries that cannot be undone now stay. True when the
    // journal is empty afterwards. Running it again changes nothing.
    bool undo(UndoReport* report = nullptr);

  private:
    struct Entry;
    QString append(const QString& text);
    void forgetWhere(bool (*match)(const Entry&, const Entry&), const Entry& probe);
    void forgetRoute(const QString& kind, const platform::ForwardRow& row);
    std::optional<Entry> readEntry(const QString& name);
    bool undoEntry(const Entry& e, QStringList* remarks);
    bool undoDns(const Entry& e, QStringList* remarks);
    void putBackDefaultRoutes(const Entry& dial);
    static QString describe(const Entry& e);

    platform::Registry* registry_;
    HostTables tables_;
};

}  // namespace vemo
