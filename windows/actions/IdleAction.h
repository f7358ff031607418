#pragma once
// An action that the client performs by itself after a period without mouse
// or key input in the application's windows.

#include <QTimer>
#include <limits>

#include "core/tree/ActionNode.h"

class IdleAction : public ActionNode
{
    Q_OBJECT
public:
    // The longest period a timer can wait; longer time-outs wait this long.
    static constexpr int maxInterval = std::numeric_limits<int>::max();

    IdleAction(Node* parent, const AttributeMap& attributes, View* view);
    ~IdleAction() override;

    int kind() const override;
    void createWidget() override;
    void createButton() override {}
    void removeButton() override {}
    void attributeChanged(const QString& name, const QString& value) override;

    int interval() const { return m_Interval; }
    bool isTimerRunning() const { return m_Timer.isActive(); }

    // A "timeout" in seconds as milliseconds, computed without overflow.
    static int intervalFromSeconds(const QString& seconds);

public Q_SLOTS:
    void idleTimeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_Timer;
    int m_Interval = -1;
};
