#pragma once
// vemoipclient-cli run as another user (nobody) by a test that runs as root: a copy of the
// program every user can execute (the checkout may be out of their reach), the run's own folder
// handed to that user, and the argument vector that starts it through setpriv.

#include <sys/types.h>
#include <unistd.h>

#include <QDirIterator>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "cli_process.h"
#include "support/shared_copies.h"

namespace vemo::test {

inline constexpr uid_t kNobody = 65534;

// Empty when the test can start no process as another user.
inline QString otherUserSkipReason() {
    if (geteuid() != 0) return QStringLiteral("needs root to run the program as another user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("needs setpriv (util-linux)");
    return {};
}

// folder and everything in it become uid's.
inline bool handToUser(const QString& folder, uid_t uid) {
    if (::chown(folder.toLocal8Bit().constData(), uid, uid) != 0) return false;
    QDirIterator files(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        if (::lchown(files.next().toLocal8Bit().constData(), uid, uid) != 0) return false;
    return true;
}

// setpriv's arguments that run program with args as nobody, without groups or capabilities.
inline QStringList asNobody(const QString& program, const QStringList& args) {
    return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
}

}  // namespace vemo::test
