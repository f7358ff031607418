/*
 * A registry owns the controllers added to it, keyed by id. The monitor view appends each log
 * call, name and font choice to lists the test reads back. createRegistry replaces any earlier
 * registry.
 */
#include "tests/support/TestMonitorView.h"

#include "core/net/Controller.h"

TestRegistry::~TestRegistry()
{
    deleteAll();
}

void TestRegistry::deleteAll()
{
    // exchange empties the map first, so the map is already empty while the controllers are
    // deleted.
    qDeleteAll(std::exchange(m_Applications, {}));
}

void TestRegistry::addApplication(Controller* controller)
{
    m_Applications.insert(controller->id(), controller);
}

void TestRegistry::applicationLetIn(Controller* controller)
{
    m_LetIn.append(controller->id());
}

bool TestRegistry::remApplication(Controller* controller)
{
    // Deletes only the very controller registered under its id, and never one with an empty id;
    // for another controller with the same id, it returns false.
    if (controller->id().isEmpty() || m_Applications.value(controller->id()) != controller)
        return false;
    m_Applications.remove(controller->id());
    delete controller;
    return true;
}

Controller* TestRegistry::findApplication(const QString& id) const
{
    return m_Applications.value(id);
}

void TestMonitorView::writeLog(const Controller* controller, const QString& text, TvlMessageType type)
{
    m_Log.append({controller ? controller->id() : QString(), text, type});
}

void TestMonitorView::setApplicationName(const QString& id, const QString& name)
{
    m_Names.insert(id, name);
}

ApplicationRegistry* TestMonitorView::createRegistry(Monitor*)
{
    m_Registry = std::make_unique<TestRegistry>();
    return m_Registry.get();
}

QStringList TestMonitorView::lines(TvlMessageType type) const
{
    QStringList result;
    for (const LogLine& line : m_Log)
        if (line.type == type)
            result.append(line.text);
    return result;
}
