#pragma once
// What one dial has on the host (its entry file, its per-dial files and its processes). The
// dialer records it before each of them appears, so that the next start, or
// `--restore-network`, can end and remove what a client that died left behind.

#include <QString>
#include <QStringList>

#include "platform/dialer/process_identity.h"

namespace vemo::platform {

struct DialRecord {
    QString entryName;
    QString entryFile;         // the entry (pppd options with the password); "" when deleted
    QStringList runtimeFiles;  // notify socket, xl2tpd configuration, pid and control files
    bool replacesDefaultRoute = false;  // pppd replaces the default route while the link is up
    ProcessIdentity child;              // pppd, or xl2tpd for L2TP; pid 0 until it started
    ProcessIdentity link;  // the pppd that xl2tpd started, once it reported the link up

    bool isEmpty() const {
        return entryFile.isEmpty() && runtimeFiles.isEmpty() && !child.known() && !link.known();
    }
};

// Where dials are recorded (the host-change journal).
class DialJournal {
  public:
    virtual ~DialJournal() = default;
    // Writes the record, as a new one when id is empty, else in place of id's. The record's id,
    // or "" when it could not be written; then the change it announces must not be made.
    virtual QString recordDial(const QString& id, const DialRecord& record) = 0;
    virtual void forgetDial(const QString& id) = 0;
    // pppd had to be killed, so its own exit work did not run: puts back the default routes
    // that were there when the dial started and are gone now (unless the client itself keeps
    // them off, as its own journal entries say).
    virtual void restoreReplacedDefaultRoutes(const QString& id) = 0;
};

}  // namespace vemo::platform
