#include "shell/shortcuts/ShortcutConfig.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamWriter>
#include <algorithm>
#include <climits>

#include "core/settings/AppSettings.h"
#include "core/settings/EtcFiles.h"
#include "core/settings/LocalPaths.h"
#include "core/settings/XmlFile.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"

namespace {
const QString shortcutsKey = QStringLiteral("/Shortcuts");
const QString rulesKey = QStringLiteral("ConnectionStrings");
const QString rootTag = QStringLiteral("tvl");
const QString applicationsTag = QStringLiteral("Applications");
const QString parametersTag = QStringLiteral("Parameters");

QString fieldName(int index)
{
    return QStringLiteral("field%1").arg(index + 1);
}

// The shortcut of a stored type, compared without regard to case; none for
// an unknown type.
Shortcut* createStored(const QString& storedType)
{
    const QString type = storedType.toLower();
    static const QStringList known = {DirectSh::typeName(), HttpSh::typeName(), LocalSh::typeName()};
    return known.contains(type) ? Shortcut::create(type) : nullptr;
}

bool isDirect(const Shortcut* shortcut)
{
    return shortcut->type() == DirectSh::typeName();
}

// The per-user shortcuts are the user's own: they are read and written
// whether settings are ignored or not.
class IgnoreSuspended
{
public:
    IgnoreSuspended()
        : m_Ignored(AppSettings::instance()->ignoreSettings())
    {
        AppSettings::instance()->setIgnoreSettings(false);
    }
    ~IgnoreSuspended() { AppSettings::instance()->setIgnoreSettings(m_Ignored); }
    IgnoreSuspended(const IgnoreSuspended&) = delete;
    IgnoreSuspended& operator=(const IgnoreSuspended&) = delete;

private:
    bool m_Ignored;
};

// The numbered sub-keys in the order of their numbers (10 after 9); others last.
QStringList inNumericOrder(QStringList keys)
{
    const auto number = [](const QString& key) {
        bool ok = false;
        const int value = key.toInt(&ok);
        return ok ? value : INT_MAX;
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&number](const QString& a, const QString& b) { return number(a) < number(b); });
    return keys;
}

// The sub-key of a per-user shortcut: its name, with the store's key
// separators (and the escape character itself) escaped, so that a name with
// a slash stays one sub-key.
QString storeKeyOf(const QString& name)
{
    QString key = name;
    key.replace(QLatin1Char('%'), QStringLiteral("%25"));
    key.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    key.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return key;
}

QString nameOfStoreKey(const QString& key)
{
    return QUrl::fromPercentEncoding(key.toUtf8());
}

ConnectionStrings readStoredRules(const QString& key)
{
    AppSettings* store = AppSettings::instance();
    ConnectionStrings rules;
    for (const QString& index : inNumericOrder(store->subkeyList(key))) {
        const QString ruleKey = key + QLatin1Char('/') + index + QLatin1Char('/');
        ConnectionString rule;
        rule.expected = store->readEntry(ruleKey + QStringLiteral("expected"));
        rule.action = store->readValue(ruleKey + QStringLiteral("action"), 0).toInt();
        for (int field = 0; field < ConnectionString::maxFields; ++field) {
            bool found = false;
            const QString value = store->readEntry(ruleKey + fieldName(field), QString(), &found);
            if (found)
                rule.fields.append(value);
        }
        rule.once = store->readValue(ruleKey + QStringLiteral("once"), false).toBool();
        rules.append(rule);
    }
    return rules;
}

void writeStoredRules(const QString& key, const ConnectionStrings& rules)
{
    AppSettings* store = AppSettings::instance();
    for (int index = 0; index < rules.size(); ++index) {
        const ConnectionString& rule = rules.at(index);
        const QString ruleKey = key + QLatin1Char('/') + QString::number(index) + QLatin1Char('/');
        store->writeEntry(ruleKey + QStringLiteral("expected"), rule.expected);
        store->writeValue(ruleKey + QStringLiteral("action"), rule.action);
        for (int field = 0; field < ConnectionString::maxFields; ++field)
            store->writeEntry(ruleKey + fieldName(field), rule.fields.value(field));
        store->writeValue(ruleKey + QStringLiteral("once"), rule.once);
    }
}

ConnectionString fileRule(const QDomElement& element)
{
    ConnectionString rule;
    rule.expected = element.attribute(QStringLiteral("expected"));
    rule.action = element.attribute(QStringLiteral("action")).toInt();
    for (int field = 0; field < ConnectionString::maxFields; ++field)
        if (element.hasAttribute(fieldName(field)))
            rule.fields.append(element.attribute(fieldName(field)));
    rule.once = element.attribute(QStringLiteral("once")).toInt() != 0;
    return rule;
}

// The rules of a terminal shortcut in config.xml: each goes to the index its
// "position" gives among those read so far; one that cannot go there is
// dropped. Without a "ConnectionStrings" child the defaults apply.
ConnectionStrings fileRules(const QDomElement& application)
{
    ConnectionStrings rules;
    const QDomNode first = application.firstChild();
    if (first.nodeName() != rulesKey) {
        addDefaultConnectionStrings(rules);
        return rules;
    }
    for (QDomElement element = first.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        const int position = element.attribute(QStringLiteral("position")).toInt();
        if (position >= 0 && position <= rules.size())
            rules.insert(position, fileRule(element));
    }
    return rules;
}
} // namespace

ShortcutConfig::ShortcutConfig()
{
    load();
}

ShortcutConfig::~ShortcutConfig()
{
    qDeleteAll(m_Shortcuts);
}

QString ShortcutConfig::readPath()
{
    return EtcFiles::readPath(fileName());
}

QString ShortcutConfig::writePath()
{
    return EtcFiles::writePath(fileName());
}

void ShortcutConfig::load()
{
    loadPerUser();
    loadFile();
}

void ShortcutConfig::loadPerUser()
{
    const IgnoreSuspended suspended;
    AppSettings* store = AppSettings::instance();
    for (const QString& name : store->subkeyList(shortcutsKey)) {
        const QString key = shortcutsKey + QLatin1Char('/') + name;
        Shortcut* shortcut = createStored(store->readEntry(key + QLatin1Char('/') + Shortcut::typeParameter()));
        if (!shortcut)
            continue;
        if (isDirect(shortcut))
            shortcut->setConnectionStrings(readStoredRules(key + QLatin1Char('/') + rulesKey));
        shortcut->setParameter(Shortcut::nameParameter(), nameOfStoreKey(name));
        for (const QString& entry : store->entryList(key))
            shortcut->setParameter(entry, store->readEntry(key + QLatin1Char('/') + entry));
        shortcut->setParameter(Shortcut::localParameter(), QStringLiteral("1"));
        insert(shortcut);
    }
}

void ShortcutConfig::loadFile()
{
    const QString path = readPath();
    QFile file(path);
    if (!file.exists())
        return;
    QDomDocument document;
    const bool read = file.open(QIODevice::ReadOnly) && file.size() <= maxFileSize
                      && document.setContent(file.read(maxFileSize + 1))
                      && document.documentElement().tagName() == rootTag;
    if (!read) {
        // What little could be read must not replace what the file holds.
        m_Unreadable = true;
        qWarning("%s could not be read: it stays as it is", qPrintable(path));
        return;
    }
    const QDomElement root = document.documentElement();
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == parametersTag) {
            for (QDomElement parameter = child.firstChildElement(); !parameter.isNull();
                 parameter = parameter.nextSiblingElement())
                m_Parameters.insert(parameter.attribute(QStringLiteral("name")),
                                    parameter.attribute(QStringLiteral("value")));
        } else if (child.tagName() == applicationsTag) {
            loadApplications(child);
        }
    }
}

void ShortcutConfig::loadApplications(const QDomElement& applications)
{
    for (QDomElement element = applications.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement())
        if (Shortcut* shortcut = loadApplication(element))
            insert(shortcut);
}

Shortcut* ShortcutConfig::loadApplication(const QDomElement& element) const
{
    Shortcut* shortcut = createStored(element.attribute(Shortcut::typeParameter()));
    if (!shortcut)
        return nullptr;
    const bool direct = isDirect(shortcut);
    ConnectionStrings rules;
    if (direct)
        rules = fileRules(element);
    // The attributes of older files that were rules of their own.
    const QMap<QString, int> legacyRules = {{QStringLiteral("passQuery"), ConnectionString::SendPassword},
                                            {QStringLiteral("loginOk"), ConnectionString::SendCommand}};
    const QDomNamedNodeMap attributes = element.attributes();
    for (int index = 0; index < attributes.count(); ++index) {
        const QDomAttr attribute = attributes.item(index).toAttr();
        if (direct && legacyRules.contains(attribute.name()))
            rules.append({attribute.value(), legacyRules.value(attribute.name()), {}, false});
        else
            shortcut->setParameter(attribute.name(), attribute.value());
    }
    shortcut->setConnectionStrings(rules);
    shortcut->setParameter(Shortcut::localParameter(), QStringLiteral("0"));
    return shortcut;
}

bool ShortcutConfig::save()
{
    savePerUser();
    return !m_Unreadable && XmlFile::save(writePath(), text());
}

void ShortcutConfig::savePerUser() const
{
    AppSettings* store = AppSettings::instance();
    store->removeTree(shortcutsKey);
    const IgnoreSuspended suspended;
    for (const Shortcut* shortcut : m_Shortcuts) {
        if (!shortcut->isPerUser())
            continue;
        const QString key = shortcutsKey + QLatin1Char('/') + storeKeyOf(shortcut->name()) + QLatin1Char('/');
        const Shortcut::Parameters& parameters = shortcut->parameters();
        for (auto parameter = parameters.cbegin(); parameter != parameters.cend(); ++parameter)
            if (parameter.key() != Shortcut::passwordParameter())
                store->writeEntry(key + parameter.key(), parameter.value());
        // As in the file: the kind it is, whatever the parameter says.
        store->writeEntry(key + Shortcut::typeParameter(), shortcut->type());
        if (isDirect(shortcut))
            writeStoredRules(key + rulesKey, shortcut->connectionStrings());
    }
}

QByteArray ShortcutConfig::text() const
{
    return XmlFile::text([this](QXmlStreamWriter& writer) {
        writer.writeStartElement(rootTag);
        writer.writeStartElement(applicationsTag);
        for (const Shortcut* shortcut : m_Shortcuts)
            if (!shortcut->isPerUser())
                shortcut->save(writer);
        writer.writeEndElement();
        writer.writeStartElement(parametersTag);
        for (auto parameter = m_Parameters.cbegin(); parameter != m_Parameters.cend(); ++parameter) {
            writer.writeEmptyElement(QStringLiteral("Parameter"));
            writer.writeAttribute(QStringLiteral("name"), parameter.key());
            writer.writeAttribute(QStringLiteral("value"), parameter.value());
        }
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

QString ShortcutConfig::getParameter(const QString& name) const
{
    const QString value = m_Parameters.value(name);
    if (!value.isEmpty())
        return value;
    if (name == QLatin1String("userImagePath") || name == QLatin1String("internalImagePath"))
        return QStringLiteral("../pics/");
    return QString();
}

void ShortcutConfig::setParameter(const QString& name, const QString& value)
{
    m_Parameters.insert(name, value);
    save();
}

bool ShortcutConfig::isReadOnly() const
{
    const QString path = writePath();
    return m_Unreadable || (QFileInfo::exists(path) && !isWritablePath(path));
}

Shortcut* ShortcutConfig::find(const QString& name) const
{
    for (auto shortcut = m_Shortcuts.crbegin(); shortcut != m_Shortcuts.crend(); ++shortcut)
        if ((*shortcut)->name() == name)
            return *shortcut;
    return nullptr;
}

void ShortcutConfig::insert(Shortcut* shortcut)
{
    m_Shortcuts.append(shortcut);
}
