/*
 * Reads and writes the trusted-hosts list as XML. read checks that the file exists and how big it
 * is, then hands its bytes to parse, which keeps entries only under the expected root element.
 * text builds the XML through XmlFile::text, and write stores that text through XmlFile::save. The
 * list is cleared before any check, so every status but Read leaves it empty.
 */
#include "core/monitor/TrustedHostsFile.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamWriter>

#include "core/settings/XmlFile.h"

namespace {
const QString rootTag = QStringLiteral("tvl");
const QString hostsTag = QStringLiteral("hosts");
const QString hostTag = QStringLiteral("host");
const QString ipAttribute = QStringLiteral("IP");
} // namespace

TrustedHostsFile::Status TrustedHostsFile::read(const QString& path, QStringList& hosts)
{
    hosts.clear();
    QFile file(path);
    if (!file.exists())
        return Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return Refused;
    // Reading one byte past the bound catches a file that grew after the size check: 4 MiB plus
    // one byte comes back and is refused.
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxFileSize)
        return Refused;
    return parse(bytes, hosts);
}

TrustedHostsFile::Status TrustedHostsFile::parse(const QByteArray& bytes, QStringList& hosts)
{
    QDomDocument document;
    if (!document.setContent(bytes))
        return Refused;
    const QDomElement root = document.documentElement();
    if (root.tagName() != rootTag)
        return Refused;
    // Any element inside "hosts" names a peer, whatever its tag; one without
    // an address gives an empty entry, which matches no peer.
    for (QDomElement list = root.firstChildElement(hostsTag); !list.isNull(); list = list.nextSiblingElement(hostsTag))
        for (QDomElement host = list.firstChildElement(); !host.isNull(); host = host.nextSiblingElement())
            hosts.append(host.attribute(ipAttribute));
    return Read;
}

QByteArray TrustedHostsFile::text(const QStringList& hosts)
{
    // Host elements sit inside hosts, which sits inside tvl: the same shape parse reads back. An
    // empty list gives an empty hosts element.
    return XmlFile::text([&hosts](QXmlStreamWriter& writer) {
        writer.writeStartElement(rootTag);
        writer.writeStartElement(hostsTag);
        for (const QString& host : hosts) {
            writer.writeEmptyElement(hostTag);
            writer.writeAttribute(ipAttribute, host);
        }
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

bool TrustedHostsFile::write(const QString& path, const QStringList& hosts)
{
    return XmlFile::save(path, text(hosts));
}
