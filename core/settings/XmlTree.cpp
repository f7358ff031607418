/*
 * Reads XML bytes into a tree of XmlNode values and writes such a tree back through
 * QXmlStreamWriter. Reading keeps elements, non-whitespace text, comments, processing instructions
 * and entity references in document order. It also records whether a declaration and a DTD were
 * present; writeXmlProlog and writeXmlNodes replay them. Whitespace-only text is dropped, so the
 * writer's formatting, not the input's, decides the layout of what is written back.
 */
#include "core/settings/XmlTree.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {
XmlNode leaf(XmlNode::Kind kind, const QString& name, const QString& text)
{
    XmlNode node;
    node.kind = kind;
    node.name = name;
    node.text = text;
    return node;
}

// With namespace processing off, names keep any prefix, and namespace declarations stay ordinary
// attributes in their input order.
XmlNode startedElement(const QXmlStreamReader& reader)
{
    XmlNode node = XmlNode::element(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        node.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    return node;
}
} // namespace

XmlNode XmlNode::element(const QString& tag, const XmlAttributes& attributes)
{
    XmlNode node;
    node.name = tag;
    node.attributes = attributes;
    return node;
}

bool XmlNode::hasAttribute(const QString& name) const
{
    return std::any_of(attributes.cbegin(), attributes.cend(),
                       [&name](const std::pair<QString, QString>& attribute) { return attribute.first == name; });
}

QString XmlNode::attribute(const QString& name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return QString();
}

// An existing attribute gets its value changed in place and keeps its position. A new name is
// appended at the end, so written order follows first appearance.
void XmlNode::setAttribute(const QString& name, const QString& value)
{
    for (auto& attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.append({name, value});
}

// The comparison recurses through children, and attribute order counts: the same attributes in
// another order are not equal.
bool XmlNode::operator==(const XmlNode& other) const
{
    return kind == other.kind && name == other.name && text == other.text && attributes == other.attributes
           && children == other.children;
}

// Comments, processing instructions or text before the first element are skipped; the result is
// null when the top level holds no element.
const XmlNode* XmlDocument::root() const
{
    for (const XmlNode& node : nodes)
        if (node.isElement())
            return &node;
    return nullptr;
}

XmlNode* XmlDocument::root()
{
    // Casting away const is allowed here because this overload is only reached through a non-const
    // object.
    return const_cast<XmlNode*>(std::as_const(*this).root());
}

bool isXmlName(const QString& name)
{
    // The pattern is compiled once and matches the whole name. "item-2" and "x:y" pass, while
    // "2item", "-a" and "a b" fail.
    static const QRegularExpression form(QStringLiteral("^[\\p{L}_:][\\p{L}\\p{Mn}\\p{Mc}\\p{Nd}_:.\\-\\x{B7}]*$"));
    return form.match(name).hasMatch();
}

bool isXmlText(const QString& text)
{
    // Works on UTF-16 units. A high surrogate followed by a low one is skipped as one character,
    // while a lone surrogate fails the test below.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t c = text.at(index).unicode();
        if (QChar::isHighSurrogate(c) && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            ++index;
            continue;
        }
        // Control characters other than tab, line feed and carriage return are rejected, so "a"
        // followed by U+0001 gives false.
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        if (control || QChar::isSurrogate(c) || c == 0xfffe || c == 0xffff)
            return false;
    }
    return true;
}

bool readXmlDocument(const QByteArray& bytes, XmlDocument& document, XmlError& error)
{
    QXmlStreamReader reader(bytes);
    // Prefixed names and namespace declarations are kept as they stand.
    reader.setNamespaceProcessing(false);
    // The tree is built in a local document and moved out only on success, so after a failed read
    // the caller's document is left as it was.
    XmlDocument read;
    // Where the next node goes: the children of the innermost open element.
    // Only the innermost list grows, so the pointers to the outer ones hold.
    QList<XmlNodes*> open{&read.nodes};
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // documentVersion is empty unless the input has an XML declaration, so declared
            // records whether one is written back.
            read.declared = !reader.documentVersion().isEmpty();
            break;
        case QXmlStreamReader::DTD:
            read.documentType = reader.text().toString();
            break;
        case QXmlStreamReader::StartElement:
            // open holds the top-level list plus one list per open element, so this fires once
            // maxXmlDepth elements are already open. raiseError sets hasError, which ends the
            // loop.
            if (open.size() > maxXmlDepth) {
                reader.raiseError(
                    QCoreApplication::translate("XmlTree", "Elements nest more than %1 levels deep.").arg(maxXmlDepth));
                break;
            }
            open.last()->append(startedElement(reader));
            // The pointer is taken after the append, and the parent list gets no new entries while
            // this element stays open.
            open.append(&open.last()->last().children);
            break;
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only character data, such as indentation, is not kept. CDATA sections
            // arrive here as text too and are written back as ordinary escaped text.
            if (!reader.isWhitespace())
                open.last()->append(leaf(XmlNode::Kind::Text, QString(), reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            open.last()->append(leaf(XmlNode::Kind::Comment, QString(), reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            open.last()->append(leaf(XmlNode::Kind::ProcessingInstruction,
                                     reader.processingInstructionTarget().toString(),
                                     reader.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::EntityReference:
            // Only the entity's name is kept; it is written back as a reference, not as the text
            // it stands for.
            open.last()->append(leaf(XmlNode::Kind::EntityReference, reader.name().toString(), QString()));
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        // Line and column are where the reader stopped, which also covers the depth error raised
        // above.
        error = {reader.lineNumber(), reader.columnNumber(), reader.errorString()};
        return false;
    }
    document = std::move(read);
    return true;
}

void writeXmlProlog(QXmlStreamWriter& writer, const XmlDocument& document)
{
    // A declaration is written only when the read document had one, and the DTD is written back as
    // its whole recorded text.
    if (document.declared)
        writer.writeStartDocument();
    if (!document.documentType.isEmpty())
        writer.writeDTD(document.documentType);
}

void writeXmlAttributes(QXmlStreamWriter& writer, const XmlAttributes& attributes)
{
    for (const auto& [name, value] : attributes)
        writer.writeAttribute(name, value);
}

void writeXmlNode(QXmlStreamWriter& writer, const XmlNode& node)
{
    switch (node.kind) {
    case XmlNode::Kind::Element:
        // Children are written between the start and end calls, so nesting in the output follows
        // the tree exactly.
        writer.writeStartElement(node.name);
        writeXmlAttributes(writer, node.attributes);
        writeXmlNodes(writer, node.children);
        writer.writeEndElement();
        break;
    case XmlNode::Kind::Text:
        writer.writeCharacters(node.text);
        break;
    case XmlNode::Kind::Comment:
        writer.writeComment(node.text);
        break;
    case XmlNode::Kind::ProcessingInstruction:
        writer.writeProcessingInstruction(node.name, node.text);
        break;
    case XmlNode::Kind::EntityReference:
        writer.writeEntityReference(node.name);
        break;
    }
}

// Writes the nodes in list order through writeXmlNode, which calls back here for an element's
// children.
void writeXmlNodes(QXmlStreamWriter& writer, const XmlNodes& nodes)
{
    for (const XmlNode& node : nodes)
        writeXmlNode(writer, node);
}
