#pragma once
// The form of config.xml: the shared shortcuts in "Applications" and the
// global parameters in "Parameters". The document is kept as it was read, so
// that writing it changes only what the client changed: shortcuts of a type
// the client does not know, elements and attributes it does not know,
// comments and the declaration stay as they were, each in its place.

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include "core/settings/XmlTree.h"

class QByteArray;
class QXmlStreamWriter;
class Shortcut;

class ShortcutFile
{
public:
    using Parameters = QMap<QString, QString>;

    // A file that holds nothing yet.
    ShortcutFile();

    // Reads the file's bytes into shortcuts (the caller takes them) and
    // global parameters; false with the reason, and nothing read, when the
    // file is no config.xml this client can read.
    bool read(const QByteArray& bytes, QList<Shortcut*>& shortcuts, Parameters& parameters, QString& error);
    // The file's text for the shared shortcuts among these and the
    // parameters; false with the reason when one of them cannot be written
    // in XML.
    bool write(const QList<Shortcut*>& shortcuts, const Parameters& parameters, QByteArray& text, QString& error) const;

private:
    struct Output;

    void writeRoot(Output& output, const XmlNode& root) const;
    void writeApplications(Output& output, const XmlNode& applications, bool last) const;
    void writeParameters(Output& output, const XmlNode& parameters, bool last) const;

    XmlDocument m_Document;
    // The shortcut read from each "Application" element of the document.
    QHash<const XmlNode*, QPointer<Shortcut>> m_Read;
};
