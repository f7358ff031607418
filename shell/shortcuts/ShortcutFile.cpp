/*
 * Reads config.xml into shortcuts and global parameters and writes it back, keeping every node it
 * does not interpret. Reading keeps the whole parsed document and maps the address of each
 * application element to the shortcut made from it. Writing walks that same document. It replaces
 * each mapped element with its shortcut's current form and puts the held value into the last
 * element of each parameter name. It appends new shortcuts and parameters to the last Applications
 * and Parameters elements. Every value is checked as XML before any text is made.
 */
#include "shell/shortcuts/ShortcutFile.h"

#include <QCoreApplication>
#include <QSet>
#include <QXmlStreamWriter>
#include <algorithm>

#include "core/settings/XmlFile.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/Shortcut.h"

namespace {
const QString rootTag = QStringLiteral("tvl");
const QString applicationsTag = QStringLiteral("Applications");
const QString applicationTag = QStringLiteral("Application");
const QString parametersTag = QStringLiteral("Parameters");
const QString parameterTag = QStringLiteral("Parameter");
const QString rulesTag = QStringLiteral("ConnectionStrings");
const QString ruleTag = QStringLiteral("ConnectionString");
const QString positionAttribute = QStringLiteral("position");
const QString nameAttribute = QStringLiteral("name");
const QString valueAttribute = QStringLiteral("value");

QString tr(const char* text)
{
    return QCoreApplication::translate("ShortcutFile", text);
}

bool isRuleAttribute(const QString& name)
{
    // Attributes with these names fill the rule's own members; any other attribute is kept among
    // the rule's extras and written back after them.
    return ruleNames::isKnown(name) || name == positionAttribute;
}

ConnectionString readRule(const XmlNode& element)
{
    ConnectionString rule;
    rule.expected = element.attribute(ruleNames::expected());
    // A missing or non-numeric action reads as 0, and so does once.
    rule.action = element.attribute(ruleNames::action()).toInt();
    // Fields are looked up by index up to maxFields, and an absent index is skipped, so the later
    // fields move down: with only field 0 and field 2 present, the rule gets two fields.
    for (int field = 0; field < ConnectionString::maxFields; ++field)
        if (element.hasAttribute(ruleNames::field(field)))
            rule.fields.append(element.attribute(ruleNames::field(field)));
    rule.once = element.attribute(ruleNames::once()).toInt() != 0;
    for (const auto& [name, value] : element.attributes)
        if (!isRuleAttribute(name))
            rule.extras.values.append({name, value});
    // The rule element's children are kept and written back inside it.
    rule.extras.fileNodes = element.children;
    return rule;
}

// The rules of a terminal shortcut's rules element, each at the index its
// "position" gives among those read so far (a position past them appends,
// so that rules numbered from 1 keep their order). What cannot be placed
// (a negative position) and comments stay in the element that is returned.
XmlNode readRules(const XmlNode& element, ConnectionStrings& rules)
{
    XmlNode kept = element;
    kept.children.clear();
    for (const XmlNode& child : element.children) {
        // A missing or non-numeric position reads as 0, which inserts at the front.
        const int position = child.attribute(positionAttribute).toInt();
        if (!child.isElement() || position < 0)
            kept.children.append(child);
        else
            rules.insert(qMin(position, rules.size()), readRule(child));
    }
    return kept;
}

Shortcut* readApplication(const XmlNode& element)
{
    // For an unknown type, the caller skips the element; since no shortcut is mapped to it, the
    // element is written back unchanged.
    Shortcut* shortcut = Shortcut::createStored(element.attribute(Shortcut::typeParameter()));
    if (!shortcut)
        return nullptr;
    const bool direct = shortcut->type() == DirectSh::typeName();
    StoredExtras extras;
    extras.fileNodes = element.children;
    ConnectionStrings rules;
    // Only terminal shortcuts have rules; one without a rules element gets what
    // addDefaultConnectionStrings adds.
    if (direct) {
        // Comments and other elements may stand before the rules.
        const auto found = std::find_if(extras.fileNodes.begin(), extras.fileNodes.end(),
                                        [](const XmlNode& child) { return child.isElement(rulesTag); });
        if (found != extras.fileNodes.end())
            *found = readRules(*found, rules);
        else
            addDefaultConnectionStrings(rules);
    }
    // The attributes of older files that were rules of their own.
    const QMap<QString, int> legacyRules = {{QStringLiteral("passQuery"), ConnectionString::SendPassword},
                                            {QStringLiteral("loginOk"), ConnectionString::SendCommand}};
    // Every attribute becomes a parameter, the stored type included. The exception is the legacy
    // rule attributes of a terminal shortcut, which are appended after the rules read from the
    // element, with no fields and once off.
    for (const auto& [name, value] : element.attributes) {
        if (direct && legacyRules.contains(name))
            rules.append({value, legacyRules.value(name), {}, false});
        else
            shortcut->setParameter(name, value);
    }
    shortcut->setConnectionStrings(rules);
    shortcut->setStoredExtras(extras);
    // Set after the attributes, so a "local" attribute in the file cannot make a shared shortcut
    // per-user.
    shortcut->setParameter(Shortcut::localParameter(), QStringLiteral("0"));
    return shortcut;
}

void writeExtraValues(QXmlStreamWriter& writer, const StoredExtras& extras)
{
    for (const auto& [name, value] : extras.values)
        writer.writeAttribute(name, value.toString());
}

void writeRule(QXmlStreamWriter& writer, const ConnectionString& rule, int position)
{
    writer.writeStartElement(ruleTag);
    writer.writeAttribute(ruleNames::expected(), rule.expected);
    writer.writeAttribute(ruleNames::action(), QString::number(rule.action));
    // At most maxFields fields are written, although unwritable checks every field as XML.
    for (int field = 0; field < rule.fields.size() && field < ConnectionString::maxFields; ++field)
        writer.writeAttribute(ruleNames::field(field), rule.fields.at(field));
    writer.writeAttribute(ruleNames::once(), rule.once ? QStringLiteral("1") : QStringLiteral("0"));
    // The index is written as the position, so rules read with gaps or duplicate positions are
    // numbered 0, 1, 2 and so on after the next save.
    writer.writeAttribute(positionAttribute, QString::number(position));
    writeExtraValues(writer, rule.extras);
    writeXmlNodes(writer, rule.extras.fileNodes);
    writer.writeEndElement();
}

// The rules in the element that held them, before what could not be placed.
void writeRules(QXmlStreamWriter& writer, const XmlNode& kept, const ConnectionStrings& rules)
{
    writer.writeStartElement(rulesTag);
    // kept is the stored rules element without its rules, so its attributes and leftover children
    // (comments and rules with a negative position) follow the current rules.
    writeXmlAttributes(writer, kept.attributes);
    for (int position = 0; position < rules.size(); ++position)
        writeRule(writer, rules.at(position), position);
    writeXmlNodes(writer, kept.children);
    writer.writeEndElement();
}

void writeShortcut(QXmlStreamWriter& writer, const Shortcut& shortcut)
{
    writer.writeStartElement(applicationTag);
    // The map is sorted, so the attributes come in the same order every time.
    const Shortcut::Parameters& parameters = shortcut.parameters();
    for (auto parameter = parameters.cbegin(); parameter != parameters.cend(); ++parameter)
        if (parameter.key() != Shortcut::passwordParameter() && parameter.key() != Shortcut::typeParameter())
            writer.writeAttribute(parameter.key(), parameter.value());
    writer.writeAttribute(Shortcut::typeParameter(), shortcut.type());
    const StoredExtras& extras = shortcut.storedExtras();
    writeExtraValues(writer, extras);
    // Only the first rules element among the stored children takes the current rules and keeps its
    // place; any later one is written as it was.
    bool rulesDue = shortcut.type() == DirectSh::typeName();
    for (const XmlNode& node : extras.fileNodes) {
        if (rulesDue && node.isElement(rulesTag)) {
            writeRules(writer, node, shortcut.connectionStrings());
            rulesDue = false;
        } else {
            writeXmlNode(writer, node);
        }
    }
    // A terminal shortcut with no stored rules element gets a new one as its last child.
    if (rulesDue)
        writeRules(writer, XmlNode::element(rulesTag), shortcut.connectionStrings());
    writer.writeEndElement();
}

// What of the stored values cannot stand in XML; empty when all can.
QString unwritableValues(const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [name, value] : values) {
        // The first value that fails decides the message.
        if (!isXmlName(name))
            return tr("the name \"%1\" is no XML name").arg(name);
        if (!isXmlText(value))
            return tr("the value of \"%1\" holds characters XML cannot hold").arg(name);
    }
    return QString();
}

QString unwritable(const Shortcut& shortcut)
{
    QList<std::pair<QString, QString>> values;
    const Shortcut::Parameters& parameters = shortcut.parameters();
    // The password is left out because it is never written. The type parameter is still checked,
    // although type() replaces its value on write.
    for (auto parameter = parameters.cbegin(); parameter != parameters.cend(); ++parameter)
        if (parameter.key() != Shortcut::passwordParameter())
            values.append({parameter.key(), parameter.value()});
    const auto addExtras = [&values](const StoredExtras& extras) {
        for (const auto& [name, value] : extras.values)
            values.append({name, value.toString()});
    };
    addExtras(shortcut.storedExtras());
    for (const ConnectionString& rule : shortcut.connectionStrings()) {
        values.append({ruleNames::expected(), rule.expected});
        // Every field is checked, even those past maxFields that are never written.
        for (int field = 0; field < rule.fields.size(); ++field)
            values.append({ruleNames::field(field), rule.fields.at(field)});
        addExtras(rule.extras);
    }
    return unwritableValues(values);
}
} // namespace

// State shared by one write pass.
struct ShortcutFile::Output
{
    QXmlStreamWriter& writer;
    const Parameters& parameters;
    // The shared shortcuts, and those of them written so far.
    QList<const Shortcut*> shared;
    // A shortcut written in place is not appended again by the last Applications element.
    QSet<const Shortcut*> written;
    // The last element of each parameter's name in the document: the one read.
    QHash<QString, const XmlNode*> lastParameter;
};

ShortcutFile::ShortcutFile()
{
    // Until a file is read, writing uses this skeleton, so a new file gets an Applications element
    // followed by a Parameters element.
    XmlNode root = XmlNode::element(rootTag);
    root.children = {XmlNode::element(applicationsTag), XmlNode::element(parametersTag)};
    m_Document.nodes = {root};
}

bool ShortcutFile::read(const QByteArray& bytes, QList<Shortcut*>& shortcuts, Parameters& parameters, QString& error)
{
    XmlDocument document;
    XmlError fault;
    // On a parse error, the held document and map stay as they were.
    if (!readXmlDocument(bytes, document, fault)) {
        error = tr("line %1, column %2: %3").arg(fault.line).arg(fault.column).arg(fault.message);
        return false;
    }
    const XmlNode* root = document.root();
    if (!root || !root->isElement(rootTag)) {
        error =
            root ? tr("its root element is \"%1\", not \"%2\"").arg(root->name, rootTag) : tr("it has no root element");
        return false;
    }
    // The elements' addresses identify the shortcuts read from them: the
    // document is not changed from here on.
    m_Document = std::move(document);
    // The map is rebuilt only after a successful parse, and its keys point into the document just
    // moved in.
    m_Read.clear();
    for (const XmlNode& child : std::as_const(m_Document.root()->children)) {
        if (child.isElement(parametersTag)) {
            for (const XmlNode& parameter : child.children)
                if (parameter.isElement())
                    parameters.insert(parameter.attribute(nameAttribute), parameter.attribute(valueAttribute));
        } else if (child.isElement(applicationsTag)) {
            for (const XmlNode& application : child.children) {
                Shortcut* shortcut = application.isElement() ? readApplication(application) : nullptr;
                if (!shortcut)
                    continue;
                // The key is the element's address inside m_Document, so it holds only while that
                // document stays unmodified.
                m_Read.insert(&application, shortcut);
                shortcuts.append(shortcut);
            }
        }
    }
    return true;
}

bool ShortcutFile::write(const QList<Shortcut*>& shortcuts, const Parameters& parameters, QByteArray& text,
                         QString& error) const
{
    QList<const Shortcut*> shared;
    for (const Shortcut* shortcut : shortcuts) {
        // Per-user shortcuts are never written here. A shared shortcut that cannot be written
        // stops the whole write, and text is left as it was.
        if (shortcut->isPerUser())
            continue;
        const QString fault = unwritable(*shortcut);
        if (!fault.isEmpty()) {
            error = tr("the shortcut \"%1\" cannot be written: %2").arg(shortcut->name(), fault);
            return false;
        }
        shared.append(shortcut);
    }
    QList<std::pair<QString, QString>> values;
    for (auto parameter = parameters.cbegin(); parameter != parameters.cend(); ++parameter)
        values.append({parameter.key(), parameter.value()});
    const QString fault = unwritableValues(values);
    if (!fault.isEmpty()) {
        error = tr("a parameter cannot be written: %1").arg(fault);
        return false;
    }
    text = XmlFile::text([&](QXmlStreamWriter& writer) {
        Output output{writer, parameters, shared, {}, {}};
        // Only Parameters elements directly under the root are indexed, the same ones read took
        // values from.
        for (const XmlNode& child : m_Document.root()->children)
            if (child.isElement(parametersTag))
                for (const XmlNode& parameter : child.children)
                    if (parameter.isElement())
                        output.lastParameter.insert(parameter.attribute(nameAttribute), &parameter);
        writeXmlProlog(writer, m_Document);
        for (const XmlNode& node : m_Document.nodes) {
            // Nodes outside the root, such as comments before or after it, are written as they
            // were.
            if (&node == m_Document.root())
                writeRoot(output, node);
            else
                writeXmlNode(writer, node);
        }
    });
    return true;
}

void ShortcutFile::writeRoot(Output& output, const XmlNode& root) const
{
    const auto lastOf = [&root](const QString& tag) {
        for (qsizetype index = root.children.size() - 1; index >= 0; --index)
            if (root.children.at(index).isElement(tag))
                return index;
        // -1 when the root has no child element with that tag.
        return qsizetype(-1);
    };
    const qsizetype lastApplications = lastOf(applicationsTag);
    const qsizetype lastParameters = lastOf(parametersTag);
    output.writer.writeStartElement(root.name);
    writeXmlAttributes(output.writer, root.attributes);
    // The shortcuts come first, the parameters last, as in a file this client starts.
    if (lastApplications < 0 && !output.shared.isEmpty())
        writeApplications(output, XmlNode::element(applicationsTag), true);
    for (qsizetype index = 0; index < root.children.size(); ++index) {
        const XmlNode& child = root.children.at(index);
        if (child.isElement(applicationsTag))
            writeApplications(output, child, index == lastApplications);
        else if (child.isElement(parametersTag))
            writeParameters(output, child, index == lastParameters);
        else
            writeXmlNode(output.writer, child);
    }
    // Likewise, a Parameters element is added at the end only when the document has none and there
    // are parameters.
    if (lastParameters < 0 && !output.parameters.isEmpty())
        writeParameters(output, XmlNode::element(parametersTag), true);
    output.writer.writeEndElement();
}

void ShortcutFile::writeApplications(Output& output, const XmlNode& applications, bool last) const
{
    output.writer.writeStartElement(applications.name);
    writeXmlAttributes(output.writer, applications.attributes);
    for (const XmlNode& child : applications.children) {
        // The map holds only elements that were read into a shortcut, so any other child is
        // written unchanged.
        if (!m_Read.contains(&child)) {
            // A shortcut of a type this client does not know, a comment...
            writeXmlNode(output.writer, child);
            continue;
        }
        // Gone when it was removed or became the user's own.
        const Shortcut* shortcut = m_Read.value(&child);
        // A mapped shortcut that is no longer in shared is left out, and its element is dropped.
        if (shortcut && output.shared.contains(shortcut) && !output.written.contains(shortcut)) {
            writeShortcut(output.writer, *shortcut);
            output.written.insert(shortcut);
        }
    }
    if (last) {
        // Shared shortcuts not yet written, such as inserted ones, follow in list order.
        for (const Shortcut* shortcut : std::as_const(output.shared)) {
            if (!output.written.contains(shortcut)) {
                writeShortcut(output.writer, *shortcut);
                output.written.insert(shortcut);
            }
        }
    }
    output.writer.writeEndElement();
}

void ShortcutFile::writeParameters(Output& output, const XmlNode& parameters, bool last) const
{
    output.writer.writeStartElement(parameters.name);
    writeXmlAttributes(output.writer, parameters.attributes);
    for (const XmlNode& child : parameters.children) {
        const QString name = child.attribute(nameAttribute);
        // Only the last element of a held name gets the held value, since read took the value from
        // that element. Earlier duplicates and names no longer held are written unchanged.
        if (child.isElement() && output.lastParameter.value(name) == &child && output.parameters.contains(name)) {
            XmlNode changed = child;
            // Only the value changes; the element's other attributes and children are kept.
            changed.setAttribute(valueAttribute, output.parameters.value(name));
            writeXmlNode(output.writer, changed);
        } else {
            writeXmlNode(output.writer, child);
        }
    }
    if (last) {
        for (auto parameter = output.parameters.cbegin(); parameter != output.parameters.cend(); ++parameter) {
            // Names already in the document were updated in place above, so only new names are
            // appended, in the map's sorted order.
            if (output.lastParameter.contains(parameter.key()))
                continue;
            output.writer.writeEmptyElement(parameterTag);
            output.writer.writeAttribute(nameAttribute, parameter.key());
            output.writer.writeAttribute(valueAttribute, parameter.value());
        }
    }
    output.writer.writeEndElement();
}
