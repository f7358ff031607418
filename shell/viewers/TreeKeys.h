#pragma once
// Keys that a viewer's tree takes with the Control key held. The tree is asked first, before any
// shortcut of the application and before the list's own copy key.

#include <QObject>
#include <functional>
#include <vector>

class QWidget;

class TreeKeys : public QObject
{
public:
    explicit TreeKeys(QWidget* tree);
    void add(Qt::Key key, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding
    {
        Qt::Key key;
        std::function<void()> action;
    };
    const Binding* bindingOf(const QEvent* event) const;

    std::vector<Binding> m_Bindings;
};
