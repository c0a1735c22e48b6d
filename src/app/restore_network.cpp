/*
 * Undoes the recorded host changes from the journal in the machine hive and turns the outcome into
 * an exit code and a message. It opens the registry, lets the network layers complete the
 * environment, runs the undo, and only then looks at how much of the journal could be read. A
 * damaged hive is reported first, then unreadable entries, and only a journal read whole is judged
 * by the undo's own result.
 */
#include "app/restore_network.h"

#include "core/client_context.h"
#include "core/host_network_layers.h"
#include "net/host_journal.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"

namespace vemo {

namespace {
QString orDefault(const QString& path, const QString& fallback) {
    return path.isEmpty() ? fallback : path;
}
}  // namespace

int restoreNetwork(const QString& userHive, const QString& machineHive, QString* message) {
    // Kept in a variable because the message about a journal that could not be rewritten names
    // this path.
    const QString machinePath =
        orDefault(machineHive, platform::HiveRegistry::defaultMachineHivePath());
    platform::HiveRegistry registry(
        orDefault(userHive, platform::HiveRegistry::defaultUserHivePath()), machinePath);
    Env env;
    env.registry = &registry;
    // Declared outside the install call so that the layers live until the undo and the resolver
    // query below are over.
    HostNetworkLayers layers;
    QString error;
    if (!layers.install(env, platform::resolverSettingFromEnvironment(), &error)) {
        *message = error;
        return 2;
    }
    HostJournal::UndoReport report;
    // Runs before the damage and entry checks, so whatever could be read is put back even when the
    // result is kJournalUnreadable.
    const bool done =
        HostJournal(&registry, HostTables(env.netTables, env.resolver, env.firewall)).undo(&report);
    const QString resolverLimit = env.resolver ? env.resolver->limitation() : QString();
    const int unreadable = HostJournal(&registry).unreadableEntries();
    const auto damage = registry.damage(platform::RegRoot::LocalMachine);
    // Tested ahead of the entry count, since lost lines cannot be counted: with both problems
    // present, the message speaks of the damage.
    if (damage) {
        *message =
            QStringLiteral(
                "the machine hive was damaged (%1): changes recorded in the lost "
                "part could not be undone; %2")
                .arg(damage->what.first,
                     damage->keptAt.isEmpty()
                         ? QStringLiteral("no copy of it could be kept")
                         : QStringLiteral("the damaged file is kept at %1").arg(damage->keptAt));
        return kJournalUnreadable;
    }
    // The wording follows the number: 1 gives "1 entry ... was not undone", 3 gives "3 entries ...
    // were not undone".
    if (unreadable > 0) {
        *message = QStringLiteral(
                       "%1 entr%2 of the network change journal cannot be read and %3 "
                       "not undone (left in the machine hive for inspection)")
                       .arg(unreadable)
                       .arg(unreadable == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                       .arg(unreadable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        return kJournalUnreadable;
    }
    // Each remark goes on its own line, indented by two spaces; the text starts with a line break
    // so it can be appended to either outcome below, and is empty without remarks.
    const QString remarks =
        report.remarks.isEmpty()
            ? QString()
            : QStringLiteral("\n  ") + report.remarks.join(QStringLiteral("\n  "));
    if (done) {
        *message = QStringLiteral("network settings restored") + remarks;
        return 0;
    }
    // Both lists can be filled in one run, for instance one route not undone and another undone
    // but still in the journal; each then gets its own paragraph.
    QStringList parts;
    if (!report.notUndone.isEmpty())
        parts << QStringLiteral(
                     "these network changes could not be undone (routes need root or "
                     "CAP_NET_ADMIN); they are kept for the next try:\n  %1")
                     .arg(report.notUndone.join(QStringLiteral("\n  ")));
    if (!report.journalKept.isEmpty())
        parts << QStringLiteral(
                     "these network changes were undone, but the journal in %1 could not be "
                     "rewritten (it must be writable), so the next try will undo them again:"
                     "\n  %2")
                     .arg(machinePath, report.journalKept.join(QStringLiteral("\n  ")));
    *message = parts.join(QLatin1Char('\n')) + remarks;
    // The resolver's limitation is mentioned only with a failed undo; a successful one returned
    // earlier.
    if (!resolverLimit.isEmpty()) *message += QStringLiteral("\n(%1)").arg(resolverLimit);
    return 1;
}

}  // namespace vemo
