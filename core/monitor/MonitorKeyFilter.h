#pragma once
// Keys that work in every window of the client: Alt+Print and Ctrl+Alt+P
// print the application's current window, Ctrl+Alt+F opens the font choice
// in administrator mode, unless an action of the application takes the key.
// Installed once on the application object.

#include <QObject>

class Monitor;
class QKeyEvent;
class QWidget;

class MonitorKeyFilter : public QObject
{
    Q_OBJECT
public:
    // The filter of the process, made and installed on first use.
    static MonitorKeyFilter& instance();

    // The Monitor whose applications and window the keys act on; null while
    // there is none.
    void setMonitor(Monitor* monitor) { m_Monitor = monitor; }
    Monitor* monitor() const { return m_Monitor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MonitorKeyFilter() = default;
    bool isPrintKey(const QKeyEvent* key) const;
    bool isFontKey(const QKeyEvent* key) const;
    bool isClaimedByApplication(QWidget* receiver, const QKeyEvent* key) const;
    void printCurrentWindow(QWidget* topLevel) const;

    Monitor* m_Monitor = nullptr;
};
