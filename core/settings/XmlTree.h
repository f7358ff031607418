#pragma once
// A stored XML file as it was read, for the files the client rewrites: what
// the client does not understand (elements, attributes in their order, text,
// comments, processing instructions, the declaration) is written back as it
// was. Blank text between elements carries nothing and is not kept.

#include <QList>
#include <QString>
#include <utility>

class QByteArray;
class QXmlStreamWriter;

using XmlAttributes = QList<std::pair<QString, QString>>;

struct XmlNode
{
    enum class Kind { Element, Text, Comment, ProcessingInstruction, EntityReference };

    Kind kind = Kind::Element;
    // The element's tag, the instruction's target or the entity's name.
    QString name;
    // The text, the comment or the instruction's data.
    QString text;
    XmlAttributes attributes;
    QList<XmlNode> children;

    static XmlNode element(const QString& tag, const XmlAttributes& attributes = {});
    bool isElement() const { return kind == Kind::Element; }
    bool isElement(const QString& tag) const { return isElement() && name == tag; }
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name) const;
    // Replaces the attribute's value in its place, or appends it.
    void setAttribute(const QString& name, const QString& value);

    bool operator==(const XmlNode& other) const;
};

using XmlNodes = QList<XmlNode>;

struct XmlDocument
{
    // The file began with an XML declaration.
    bool declared = false;
    // The document type declaration as it stood; empty when none.
    QString documentType;
    // The root element with the comments and instructions around it, in order.
    XmlNodes nodes;

    // The root element; null when the document has none.
    const XmlNode* root() const;
    XmlNode* root();
};

// Where and why a file is not well-formed.
struct XmlError
{
    qint64 line = 0;
    qint64 column = 0;
    QString message;
};

// Elements nested deeper than this are refused, so that no file can exhaust
// the stack of the code that walks it.
constexpr int maxXmlDepth = 256;

// Whether the text can stand as an element's or attribute's name.
bool isXmlName(const QString& name);
// Whether the text holds only characters that XML can hold.
bool isXmlText(const QString& text);

// Reads the document; false, with the place of the fault, when the bytes are
// not well-formed XML or nest too deeply.
bool readXmlDocument(const QByteArray& bytes, XmlDocument& document, XmlError& error);
// Writes the declaration and the document type, when the document had them.
void writeXmlProlog(QXmlStreamWriter& writer, const XmlDocument& document);
void writeXmlNode(QXmlStreamWriter& writer, const XmlNode& node);
void writeXmlNodes(QXmlStreamWriter& writer, const XmlNodes& nodes);
void writeXmlAttributes(QXmlStreamWriter& writer, const XmlAttributes& attributes);
