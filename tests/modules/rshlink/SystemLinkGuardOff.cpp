/*
 * Switches fs.protected_symlinks to 0 through its /proc file for one scope, and puts the earlier
 * value back in the destructor.
 */
#include "tests/modules/rshlink/SystemLinkGuardOff.h"

#include <QFile>
#include <QtGlobal>

namespace {
const QString setting = QStringLiteral("/proc/sys/fs/protected_symlinks");

QByteArray current()
{
    QFile file(setting);
    // Trimmed of its line feed; empty when the file cannot be read.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool put(const QByteArray& value)
{
    QFile file(setting);
    // Counts as written only when every byte, the newline included, went out and was flushed.
    return file.open(QIODevice::WriteOnly) && file.write(value + '\n') == value.size() + 1 && file.flush();
}
} // namespace

SystemLinkGuardOff::SystemLinkGuardOff()
{
    const QByteArray before = current();
    // Already off: m_Previous stays empty, and the destructor writes nothing.
    if (before == "0")
        return;
    if (put("0")) {
        m_Previous = before;
        return;
    }
    qInfo("The system's guard for links in sticky folders stays on here (%s is %s and cannot be written): it "
          "refuses the links too, and only the walk's own tests show the daemon's part",
          qPrintable(setting), before.isEmpty() ? "unreadable" : before.constData());
}

SystemLinkGuardOff::~SystemLinkGuardOff()
{
    if (!m_Previous.isEmpty() && !put(m_Previous))
        qFatal("cannot put %s back to %s", qPrintable(setting), m_Previous.constData());
}
