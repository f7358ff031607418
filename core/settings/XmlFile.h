#pragma once
// The files the client rewrites (hosts.xml, config.xml) are small XML
// documents written whole: one blank of indentation per level, no XML
// declaration and a closing line break, so that the same content always
// gives the same bytes; a file is replaced at once, never half-written.

#include <QByteArray>
#include <QString>
#include <functional>

class QXmlStreamWriter;

namespace XmlFile {
// The document that the function writes, in the files' form.
QByteArray text(const std::function<void(QXmlStreamWriter&)>& writeDocument);
// Replaces the file with the bytes; false when it could not.
bool save(const QString& path, const QByteArray& bytes);
} // namespace XmlFile
