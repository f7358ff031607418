#pragma once
// Acts on each menu or pop-up that opens while the watch lives, from inside the pop-up's own event loop: a
// context menu (or a drag) runs a loop of its own and the click that opened it returns only once it
// ended, so what a test does while it is open runs here.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

class PopupWatch : public QObject
{
public:
    using Finder = std::function<QObject*()>;

    // `whileOpen` runs once for each pop-up that `find` finds open.
    explicit PopupWatch(std::function<void(QObject*)> whileOpen, Finder find = activePopup)
        : m_WhileOpen(std::move(whileOpen))
        , m_Find(std::move(find))
    {
        connect(&m_Poll, &QTimer::timeout, this, &PopupWatch::poll);
        m_Poll.start(20);
    }

    static QObject* activePopup() { return QApplication::activePopupWidget(); }
    // How many pop-ups opened so far.
    int seen() const { return m_Seen; }

private:
    void poll()
    {
        QObject* open = m_Find();
        // A pop-up that closed and opens again (a combo box's list) counts again.
        if (!open)
            m_Last = nullptr;
        if (m_Busy || !open || open == m_Last)
            return;
        m_Last = open;
        ++m_Seen;
        m_Busy = true;
        m_WhileOpen(open);
        m_Busy = false;
    }

    std::function<void(QObject*)> m_WhileOpen;
    Finder m_Find;
    QTimer m_Poll;
    QPointer<QObject> m_Last;
    int m_Seen = 0;
    bool m_Busy = false;
};
