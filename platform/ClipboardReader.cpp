#include "platform/ClipboardReader.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>
#include <memory>
#include <poll.h>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

namespace {
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&free)>;

// One read of the CLIPBOARD selection as UTF-8 text, over a connection of its own, within the deadline.
class X11TextRead
{
public:
    explicit X11TextRead(const QByteArray& display)
        : m_Connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
    {}
    ~X11TextRead() { xcb_disconnect(m_Connection); }
    X11TextRead(const X11TextRead&) = delete;
    X11TextRead& operator=(const X11TextRead&) = delete;

    QString run()
    {
        if (xcb_connection_has_error(m_Connection) || !makeWindow())
            return QString();
        const xcb_atom_t clipboard = atom("CLIPBOARD");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        m_Property = atom("KESTREL_PASTE");
        m_Incr = atom("INCR");
        if (!clipboard || !utf8 || !m_Property || !m_Incr)
            return QString();
        xcb_convert_selection(m_Connection, m_Window, clipboard, utf8, m_Property, XCB_CURRENT_TIME);
        xcb_flush(m_Connection);
        while (XcbReply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->property == XCB_NONE)
                return QString();
            return takeText();
        }
        return QString();
    }

private:
    bool makeWindow()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data;
        if (!screen)
            return false;
        m_Window = xcb_generate_id(m_Connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_Connection, XCB_COPY_FROM_PARENT, m_Window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        return true;
    }

    xcb_atom_t atom(const char* name)
    {
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_Connection, xcb_intern_atom(m_Connection, 0, uint16_t(strlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event before the deadline, else null.
    XcbReply<xcb_generic_event_t> nextEvent()
    {
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(m_Connection))
                return {event, &free};
            if (xcb_connection_has_error(m_Connection) || m_Deadline.hasExpired())
                return {nullptr, &free};
            pollfd ready{xcb_get_file_descriptor(m_Connection), POLLIN, 0};
            ::poll(&ready, 1, int(m_Deadline.remainingTime()));
        }
    }

    // The property's value, deleted as it is read; an INCR transfer comes in pieces, each announced by a
    // new value of the property.
    QString takeText()
    {
        QByteArray text;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (!readProperty(&text, &type))
            return QString();
        if (type != m_Incr)
            return QString::fromUtf8(text);
        text.clear();
        while (XcbReply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (changed->atom != m_Property || changed->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            const qsizetype before = text.size();
            if (!readProperty(&text, &type))
                return QString();
            if (text.size() == before)
                return QString::fromUtf8(text);
        }
        return QString();
    }

    // Appends the property's value; false past the size bound or when it cannot be read.
    bool readProperty(QByteArray* text, xcb_atom_t* type)
    {
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_Connection,
                                   xcb_get_property(m_Connection, 1, m_Window, m_Property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                    uint32_t(ClipboardReader::maxBytes / 4)),
                                   nullptr),
            &free);
        if (!reply || reply->bytes_after > 0)
            return false;
        const int length = xcb_get_property_value_length(reply.get());
        if (text->size() + length > ClipboardReader::maxBytes)
            return false;
        text->append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        *type = reply->type;
        xcb_flush(m_Connection);
        return true;
    }

    xcb_connection_t* m_Connection;
    xcb_window_t m_Window = XCB_NONE;
    xcb_atom_t m_Property = XCB_ATOM_NONE;
    xcb_atom_t m_Incr = XCB_ATOM_NONE;
    QDeadlineTimer m_Deadline{ClipboardReader::timeoutMs};
};

// The pastes that wait for the read under way, in the order asked; it ends for all of them at once.
struct Waiting
{
    QPointer<QObject> receiver;
    std::function<void(const QString&)> deliver;
};

QList<Waiting>& waiting()
{
    static QList<Waiting> pastes;
    return pastes;
}

void deliverToWaiting(const QString& text)
{
    for (const Waiting& paste : std::exchange(waiting(), {}))
        if (paste.receiver)
            paste.deliver(text);
}

QFuture<QString> startX11Read()
{
    QPromise<QString> promise;
    QFuture<QString> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), display = qgetenv("DISPLAY")]() mutable {
        promise.addResult(X11TextRead(display).run());
        promise.finish();
    }).detach();
    return future;
}
} // namespace

bool ClipboardReader::textAtHand()
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || QGuiApplication::clipboard()->ownsClipboard();
}

void ClipboardReader::readText(QObject* receiver, std::function<void(const QString&)> deliver)
{
    if (textAtHand()) {
        deliver(QGuiApplication::clipboard()->text());
        return;
    }
    const bool underWay = !waiting().isEmpty();
    waiting().append({receiver, std::move(deliver)});
    if (!underWay)
        startX11Read().then(qApp, &deliverToWaiting);
}

bool ClipboardReader::readUnderWay()
{
    return !waiting().isEmpty();
}
