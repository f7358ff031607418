#pragma once
// The trusted-hosts file hosts.xml: the peer addresses that may connect
// without a prompt. Root element "tvl", inside it "hosts", inside that one
// "host" with the attribute "IP" per peer.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TrustedHostsFile
{
public:
    enum Status {
        Missing, // no file: an empty list, and the file may be written
        Read,    // the list as the file holds it
        Refused, // unreadable, too large, malformed or foreign: an empty list,
                 // and the file must not be replaced
    };

    // A trusted-hosts file is small; a larger file is refused unread.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    static Status read(const QString& path, QStringList& hosts);
    // The file's text for the list: one blank of indentation per level and
    // no XML declaration.
    static QByteArray text(const QStringList& hosts);
    // Replaces the file as a whole (never a half-written file).
    static bool write(const QString& path, const QStringList& hosts);

private:
    static Status parse(const QByteArray& bytes, QStringList& hosts);
};
