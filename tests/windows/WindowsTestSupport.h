#pragma once
// One application of the window tests: a fake runtime system connected over
// loopback whose commands build real windows through the window layer.

#include <QTest>
#include <memory>

#include "core/net/ControllerVM.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"

class TestApplication
{
public:
    explicit TestApplication(ClientHarness& client, const FakeZre::Meta& meta = FakeZre::Meta())
        : m_Zre(std::make_unique<FakeZre>())
        , m_Controller(client.connectWithHandshake(*m_Zre, meta))
    {}

    bool isConnected() const { return m_Controller; }
    // Sends the command and waits until the node of the given id exists.
    bool build(const QString& command, int id)
    {
        m_Zre->sendCommand(command);
        return QTest::qWaitFor([this, id] { return node(id) && !node(id)->isWidgetPending(); },
                               FakeZre::defaultTimeout);
    }
    Node* node(int id) const { return m_Controller->view().nodeById(id); }
    View& view() const { return m_Controller->view(); }
    ControllerVM* controller() const { return m_Controller; }
    FakeZre& zre() { return *m_Zre; }
    // The events of the next event text the ZRE receives, without the text's frame.
    QString nextEvents(int timeout = FakeZre::defaultTimeout)
    {
        const QString text = m_Zre->readEvent(timeout);
        const qsizetype start = text.indexOf(QLatin1String("{}{"));
        return start < 0 || !text.endsWith(QLatin1String("}\n")) ? text : text.mid(start + 3).chopped(2);
    }

private:
    std::unique_ptr<FakeZre> m_Zre;
    ControllerVM* m_Controller;
};

// A Style node for every Window, as a child of the root, with the attributes given as name, value, name,
// value ...; the attributes take the ids after the node's.
inline QString windowStyles(int id, const QStringList& namesAndValues)
{
    QString attributes;
    for (qsizetype index = 0; index + 1 < namesAndValues.size(); index += 2)
        attributes += QStringLiteral("{StyleAttribute %1 {{name \"%2\"} {value \"%3\"}} {}}")
                          .arg(id + 1 + index / 2)
                          .arg(namesAndValues.at(index), namesAndValues.at(index + 1));
    return QStringLiteral("{Style %1 {{name \"Window\"}} {%2}}").arg(id).arg(attributes);
}

// A Style node for every Window, with one attribute, as a child of the root.
inline QString windowStyle(int id, const QString& name, const QString& value)
{
    return windowStyles(id, {name, value});
}
