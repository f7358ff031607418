/*
 * Makes the shortcut variants from their type names and copies what one shortcut holds into a new
 * shortcut of another kind.
 */
#include "shell/shortcuts/Shortcut.h"

#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"

Shortcut* Shortcut::create(const QString& type)
{
    if (type == LocalSh::typeName())
        return new LocalSh;
    if (type == HttpSh::typeName())
        return new HttpSh;
    // Any other name, the empty one included, gives a terminal login.
    return new DirectSh;
}

Shortcut* Shortcut::createStored(const QString& storedType)
{
    const QString type = storedType.toLower();
    static const QStringList known = {DirectSh::typeName(), HttpSh::typeName(), LocalSh::typeName()};
    // A stored "HTTP" matches as "http", but a type outside the three gives null rather than a
    // terminal login.
    return known.contains(type) ? create(type) : nullptr;
}

Shortcut* Shortcut::createCopy(const Shortcut& source, const QString& type)
{
    Shortcut* copy = create(type);
    copy->setParameters(source.parameters());
    copy->setConnectionStrings(source.connectionStrings());
    copy->setStoredExtras(source.storedExtras());
    return copy;
}

MonitorView* Shortcut::view() const
{
    return m_View;
}

void Shortcut::setView(MonitorView* view)
{
    m_View = view;
}
