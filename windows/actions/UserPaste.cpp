#include "windows/actions/UserPaste.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <memory>

namespace {
using ClipboardReader::Answer;

// More than the fastest typist types in a paste's bound; what comes beyond is lost, not memory.
constexpr size_t maxHeldKeys = 10000;

// Where a key goes when it goes on: where Qt sends a key typed now.
QObject* keyTarget(QObject* typedTo)
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return typedTo;
}

// A key, or a menu asked for by a key: what the user typed.
bool isTyped(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return true;
    case QEvent::ContextMenu:
        return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    default:
        return false;
    }
}

// The user's keys while a paste is under way, and after it until every key held went on.
class KeyHold : public QObject
{
public:
    static KeyHold& instance()
    {
        // Owned by the application object, so a test that makes a new one gets a new hold.
        static QPointer<KeyHold> hold;
        if (!hold)
            hold = new KeyHold;
        return *hold;
    }

    void begin() { ++m_Pastes; }
    void end()
    {
        if (--m_Pastes == 0 && !m_Held.empty())
            m_Release.start();
    }
    bool holds() const { return m_Pastes > 0 || !m_Held.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!holds() || !watched->isWidgetType() || isReleased(event))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // The key waits: no shortcut takes it now. Qt offers it to the shortcuts when it goes on.
            event->accept();
            return true;
        }
        if (!isTyped(event))
            return false;
        if (m_Held.size() < maxHeldKeys)
            m_Held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

private:
    struct Held
    {
        QPointer<QObject> typedTo;
        std::unique_ptr<QEvent> event;
    };

    KeyHold()
        : QObject(qApp)
    {
        m_Release.setSingleShot(true);
        m_Release.setInterval(0);
        connect(&m_Release, &QTimer::timeout, this, &KeyHold::releaseOne);
        qApp->installEventFilter(this);
    }

    // The key that goes on, and what Qt makes of it on its way: the shortcuts are asked about it first.
    bool isReleased(const QEvent* event) const
    {
        if (!m_Releasing || event == m_Releasing)
            return event == m_Releasing;
        if (event->type() != QEvent::ShortcutOverride || m_Releasing->type() != QEvent::KeyPress)
            return false;
        const auto* asked = static_cast<const QKeyEvent*>(event);
        const auto* released = static_cast<const QKeyEvent*>(m_Releasing);
        return asked->key() == released->key() && asked->modifiers() == released->modifiers();
    }

    void releaseOne()
    {
        if (m_Pastes > 0 || m_Held.empty())
            return;
        const Held held = std::move(m_Held.front());
        m_Held.pop_front();
        // The next one goes from the event loop, also from a loop that this key opens (a box it raises
        // takes the keys typed after it).
        if (!m_Held.empty())
            m_Release.start();
        const bool typed = held.event->type() != QEvent::ContextMenu;
        QObject* receiver = typed ? keyTarget(held.typedTo) : held.typedTo.data();
        if (!receiver)
            return;
        const QScopedValueRollback<const QEvent*> releasing(m_Releasing, held.event.get());
        QCoreApplication::sendEvent(receiver, held.event.get());
    }

    std::deque<Held> m_Held;
    int m_Pastes = 0;
    const QEvent* m_Releasing = nullptr;
    QTimer m_Release;
};

// The delivery of a paste's text: entered into the target when it is whole, within the bound (this
// client's own text too), and the target is still there; the keys held for it go on after.
std::function<void(const Answer&)> enterWhenRead(QWidget* target, std::function<void(const QString&)> enter)
{
    KeyHold& hold = KeyHold::instance();
    hold.begin();
    return [&hold, target = QPointer<QWidget>(target), enter = std::move(enter)](const Answer& answer) {
        if (target && answer.isText() && ClipboardReader::fits(answer.text))
            enter(answer.text);
        hold.end();
    };
}
} // namespace

void UserPaste::paste(QWidget* target, ClipboardReader::Source source, std::function<void(const QString&)> enter)
{
    std::function<void(const Answer&)> deliver = enterWhenRead(target, std::move(enter));
    ClipboardReader::readText(source, &KeyHold::instance(), std::move(deliver));
}

bool UserPaste::drop(QWidget* target, std::function<void(const QString&)> enter)
{
    std::function<void(const Answer&)> deliver = enterWhenRead(target, std::move(enter));
    if (ClipboardReader::readDrop(&KeyHold::instance(), deliver))
        return true;
    // Nothing to wait for: the keys go on.
    deliver(Answer{});
    return false;
}

bool UserPaste::holdsKeys()
{
    return KeyHold::instance().holds();
}
