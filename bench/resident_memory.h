#pragma once
// Resident memory of the calling process in kB, as /proc reports it; -1 when it cannot be read.

#include <QByteArray>
#include <QFile>

inline long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // /proc files report size 0: read them whole instead of testing for their end.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
