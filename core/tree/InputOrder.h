#pragma once
// Input that a field takes by the mouse, a drop or an input method goes through one filter on the
// application: while the field's ZRE is busy, it waits in the event queue behind the keys typed before
// it, so nothing the user did overtakes what they did first.

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;
class View;

class InputOrder : public QObject
{
    Q_OBJECT
public:
    // The widget of a field of the View, and every widget inside it, takes input in the order given.
    static void watch(QWidget* fieldWidget, View* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputOrder() = default;
    static InputOrder& instance();
    View* viewOf(QObject* widget) const;

    QHash<const QObject*, QPointer<View>> m_Views;
};
