#include "platform/ClipboardReader.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

#include "platform/CompoundText.h"

namespace {
using Answer = ClipboardReader::Answer;

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&free)>;

// The text formats, best first: UTF-8, Latin-1, what older programs offer (TEXT lets the owner choose among
// its encodings), then the names that drags use.
const QList<QByteArray>& textTargets()
{
    static const QList<QByteArray> targets{"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain;charset=utf-8",
                                           "text/plain"};
    return targets;
}

// The text of an answer by the type the owner gave it; none for a type that is no text, such as an owner's
// list of its formats.
std::optional<QString> textOfType(const QByteArray& bytes, const QByteArray& type)
{
    if (type == "UTF8_STRING" || type == "text/plain;charset=utf-8")
        return QString::fromUtf8(bytes);
    if (type == "STRING")
        return QString::fromLatin1(bytes);
    if (type == "COMPOUND_TEXT" || type == "TEXT")
        return CompoundText::decode(bytes);
    if (type == "text/plain") {
        // No character set named: UTF-8 where it is that, else Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        return utf8.hasError() ? QString::fromLatin1(bytes) : text;
    }
    return std::nullopt;
}

// Each read has a property of its own among a few: an owner that answers an earlier read late writes into
// another one, even where the X server gave this read's window the number of that read's.
QByteArray propertyName()
{
    static std::atomic<unsigned> next{0};
    return "KESTREL_PASTE_" + QByteArray::number(next++ % 8);
}

struct Request
{
    QByteArray selection;
    // Asked in this order, the next one only when the owner refused the one before.
    QList<QByteArray> targets;
    // The time of the drop whose text is read; none: a time of the X server is taken first.
    std::optional<xcb_timestamp_t> time;
};

// One read of a selection as text, over a connection and a window of its own, within the deadline.
class SelectionRead
{
public:
    SelectionRead(const QByteArray& display, Request request)
        : m_Connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
        , m_Request(std::move(request))
        , m_PropertyName(propertyName())
    {}
    ~SelectionRead() { xcb_disconnect(m_Connection); }
    SelectionRead(const SelectionRead&) = delete;
    SelectionRead& operator=(const SelectionRead&) = delete;

    // Makes the window. A request with a time of its own goes out at once, and the X server has taken it
    // when this returns: an owner told right after that its transfer is done has the request already.
    bool prepare()
    {
        m_Prepared = true;
        if (xcb_connection_has_error(m_Connection) || !makeWindow() || !internAtoms())
            return false;
        m_Ready = true;
        if (!m_Request.time)
            return true;
        m_Time = *m_Request.time;
        sendRequest();
        const XcbReply<xcb_get_input_focus_reply_t> synced(
            xcb_get_input_focus_reply(m_Connection, xcb_get_input_focus(m_Connection), nullptr), &free);
        return synced != nullptr;
    }

    Answer run()
    {
        if (!m_Prepared)
            prepare();
        if (!m_Ready)
            return {};
        if (!m_Request.time) {
            if (!takeServerTime())
                return {};
            sendRequest();
        }
        for (;;) {
            switch (awaitAnswer()) {
            case Reply::Given: {
                QString text;
                const Take taken = takeAnswer(&text);
                if (taken == Take::Text)
                    return {Answer::Read, text};
                if (taken == Take::Failed)
                    return {};
                break;
            }
            case Reply::Refused:
                break;
            case Reply::Missing:
                return {};
            }
            if (++m_Target >= m_Request.targets.size())
                return {Answer::NoText, QString()};
            sendRequest();
        }
    }

private:
    enum class Reply { Given, Refused, Missing };
    enum class Take { Text, NotText, Failed };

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

    bool internAtoms()
    {
        QList<QByteArray> names{m_Request.selection, m_PropertyName, "INCR"};
        names += textTargets();
        QList<xcb_intern_atom_cookie_t> cookies;
        for (const QByteArray& name : std::as_const(names))
            cookies.append(xcb_intern_atom(m_Connection, 0, uint16_t(name.size()), name.constData()));
        for (qsizetype index = 0; index < names.size(); ++index) {
            const XcbReply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(m_Connection, cookies.at(index), nullptr), &free);
            if (!reply || reply->atom == XCB_ATOM_NONE)
                return false;
            m_Atoms.insert(names.at(index), reply->atom);
            m_Names.insert(reply->atom, names.at(index));
        }
        m_Property = m_Atoms.value(m_PropertyName);
        return true;
    }

    xcb_atom_t selection() const { return m_Atoms.value(m_Request.selection); }
    xcb_atom_t target() const { return m_Atoms.value(m_Request.targets.at(m_Target)); }

    // A time of the X server: that of a change of the window's own property. Owners refuse a request that
    // bears no time.
    bool takeServerTime()
    {
        xcb_change_property(m_Connection, XCB_PROP_MODE_APPEND, m_Window, m_Property, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_Connection);
        while (XcbReply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (changed->window == m_Window && changed->atom == m_Property) {
                m_Time = changed->time;
                return true;
            }
        }
        return false;
    }

    void sendRequest()
    {
        xcb_delete_property(m_Connection, m_Window, m_Property);
        xcb_convert_selection(m_Connection, m_Window, selection(), target(), m_Property, m_Time);
        xcb_flush(m_Connection);
    }

    // The owner's answer to the request under way. A notice that answers another request is not it: the
    // late answer to an earlier read whose window had the same number, or one for another selection,
    // format, property or time.
    Reply awaitAnswer()
    {
        while (XcbReply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            const bool answers = notify->requestor == m_Window && notify->selection == selection()
                                 && notify->target == target() && notify->time == m_Time
                                 && (notify->property == m_Property || notify->property == XCB_NONE);
            if (answers)
                return notify->property == XCB_NONE ? Reply::Refused : Reply::Given;
        }
        return Reply::Missing;
    }

    // The answer in the property, deleted as it is read. An INCR transfer comes in pieces, each announced by
    // a new value of the property; an answer of a type that is no text is not taken.
    Take takeAnswer(QString* text)
    {
        QByteArray bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        uint8_t format = 0;
        if (!readProperty(&bytes, &type, &format))
            return Take::Failed;
        if (type == m_Atoms.value("INCR")) {
            bytes.clear();
            if (!readPieces(&bytes, &type, &format))
                return Take::Failed;
        }
        const std::optional<QString> decoded =
            format == 8 && m_Names.contains(type) ? textOfType(bytes, m_Names.value(type)) : std::nullopt;
        if (!decoded)
            return Take::NotText;
        *text = *decoded;
        return Take::Text;
    }

    bool readPieces(QByteArray* bytes, xcb_atom_t* type, uint8_t* format)
    {
        bool first = true;
        while (XcbReply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (changed->window != m_Window || changed->atom != m_Property || changed->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            const qsizetype before = bytes->size();
            xcb_atom_t pieceType = XCB_ATOM_NONE;
            uint8_t pieceFormat = 0;
            if (!readProperty(bytes, &pieceType, &pieceFormat))
                return false;
            if (first) {
                *type = pieceType;
                *format = pieceFormat;
                first = false;
            }
            if (bytes->size() == before)
                return true;
        }
        return false;
    }

    // Appends the property's value; false past the size bound or when it cannot be read.
    bool readProperty(QByteArray* bytes, xcb_atom_t* type, uint8_t* format)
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
        if (bytes->size() + length > ClipboardReader::maxBytes)
            return false;
        bytes->append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        *type = reply->type;
        *format = reply->format;
        xcb_flush(m_Connection);
        return true;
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

    xcb_connection_t* m_Connection;
    Request m_Request;
    QByteArray m_PropertyName;
    QHash<QByteArray, xcb_atom_t> m_Atoms;
    QHash<xcb_atom_t, QByteArray> m_Names;
    xcb_window_t m_Window = XCB_NONE;
    xcb_atom_t m_Property = XCB_ATOM_NONE;
    xcb_timestamp_t m_Time = XCB_CURRENT_TIME;
    qsizetype m_Target = 0;
    bool m_Prepared = false;
    bool m_Ready = false;
    QDeadlineTimer m_Deadline{ClipboardReader::timeoutMs};
};

xcb_connection_t* guiConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internOn(xcb_connection_t* connection, const QByteArray& name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
                              nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// What the X server tells this client of another program's drag over its windows: the dragging window, the
// formats it offers and, once dropped, the time of the drop. Qt hands such a drag to the widgets while it
// handles the window system's message, always with the same data object, which reads the dragging program
// when asked: that object is known from then on.
class DragWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit DragWatch(xcb_connection_t* connection)
        : QObject(qGuiApp)
        , m_Connection(connection)
        , m_Enter(internOn(connection, "XdndEnter"))
        , m_Position(internOn(connection, "XdndPosition"))
        , m_Leave(internOn(connection, "XdndLeave"))
        , m_Drop(internOn(connection, "XdndDrop"))
        , m_TypeList(internOn(connection, "XdndTypeList"))
    {
        for (const QByteArray& name : textTargets())
            m_TextFormats.insert(internOn(connection, name), name);
        qGuiApp->installNativeEventFilter(this);
    }

    // The data of a drag without a source in this client that Qt gives while it handles another program's
    // message are that program's; they are known by that object from then on.
    bool isOtherProgramsData(const QMimeData* data)
    {
        if (m_HandlingMessage)
            m_OtherProgramsData = data;
        return data && data == m_OtherProgramsData;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        const uint32_t* data = client->data.data32;
        if (client->type == m_Position || client->type == m_Drop) {
            // Qt handles the message right after this, and gives the drag to the widgets meanwhile.
            m_HandlingMessage = true;
            QTimer::singleShot(0, this, [this] { m_HandlingMessage = false; });
        }
        if (client->type == m_Enter) {
            m_Source = data[0];
            m_MoreFormats = data[1] & 1;
            m_Formats.clear();
            for (const uint32_t format : {data[2], data[3], data[4]})
                if (format != XCB_ATOM_NONE)
                    m_Formats.append(format);
            m_DropTime.reset();
        } else if (client->type == m_Leave) {
            m_Source = XCB_NONE;
        } else if (client->type == m_Drop && data[0] == m_Source) {
            // Drops of the first version of the protocol bear no time.
            m_DropTime = data[2];
        }
        return false;
    }

    // The read of the drop under way: its best text format, at the drop's time; none without a drop or
    // when it offers no text.
    std::optional<Request> dropRequest() const
    {
        if (m_Source == XCB_NONE || !m_DropTime)
            return std::nullopt;
        const QList<xcb_atom_t> offered = m_MoreFormats ? typeList() : m_Formats;
        for (const QByteArray& name : textTargets()) {
            const xcb_atom_t format = m_TextFormats.key(name, XCB_ATOM_NONE);
            if (format != XCB_ATOM_NONE && offered.contains(format))
                return Request{"XdndSelection", {name}, m_DropTime};
        }
        return std::nullopt;
    }

private:
    // More than three formats are listed on the dragging window; a question to the X server.
    QList<xcb_atom_t> typeList() const
    {
        constexpr uint32_t maxFormats = 256;
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                m_Connection, xcb_get_property(m_Connection, 0, m_Source, m_TypeList, XCB_ATOM_ATOM, 0, maxFormats),
                nullptr),
            &free);
        if (!reply || reply->format != 32)
            return {};
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        return QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
    }

    xcb_connection_t* m_Connection;
    xcb_atom_t m_Enter;
    xcb_atom_t m_Position;
    xcb_atom_t m_Leave;
    xcb_atom_t m_Drop;
    xcb_atom_t m_TypeList;
    QHash<xcb_atom_t, QByteArray> m_TextFormats;
    xcb_window_t m_Source = XCB_NONE;
    QList<xcb_atom_t> m_Formats;
    bool m_MoreFormats = false;
    std::optional<xcb_timestamp_t> m_DropTime;
    bool m_HandlingMessage = false;
    QPointer<const QMimeData> m_OtherProgramsData;
};

QPointer<DragWatch>& dragWatch()
{
    static QPointer<DragWatch> watch;
    return watch;
}

// Reads under way, counted in the GUI thread from start to delivery.
int g_Reads = 0;

QClipboard::Mode modeOf(ClipboardReader::Source source)
{
    return source == ClipboardReader::Source::Selection ? QClipboard::Selection : QClipboard::Clipboard;
}

QByteArray selectionOf(ClipboardReader::Source source)
{
    return source == ClipboardReader::Source::Selection ? QByteArrayLiteral("PRIMARY") : QByteArrayLiteral("CLIPBOARD");
}

Answer answerAtHand(ClipboardReader::Source source)
{
    const QString text = QGuiApplication::clipboard()->text(modeOf(source));
    return {text.isEmpty() ? Answer::NoText : Answer::Read, text};
}

void runAside(std::unique_ptr<SelectionRead> read, QObject* receiver, std::function<void(const Answer&)> deliver)
{
    QPromise<Answer> promise;
    QFuture<Answer> future = promise.future();
    promise.start();
    ++g_Reads;
    std::thread([promise = std::move(promise), read = std::move(read)]() mutable {
        promise.addResult(read->run());
        read.reset();
        promise.finish();
    }).detach();
    future.then(qApp, [receiver = QPointer<QObject>(receiver), deliver = std::move(deliver)](const Answer& answer) {
        --g_Reads;
        if (receiver)
            deliver(answer);
    });
}
} // namespace

bool ClipboardReader::textAtHand(Source source)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    return source == Source::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

bool ClipboardReader::fits(const QString& text)
{
    // A 16-bit unit takes at most three bytes of UTF-8: only a text near the bound is counted.
    if (text.size() * 3 <= maxBytes)
        return true;
    return text.size() <= maxBytes && QStringView(text).toUtf8().size() <= maxBytes;
}

void ClipboardReader::readText(Source source, QObject* receiver, std::function<void(const Answer&)> deliver)
{
    if (textAtHand(source)) {
        deliver(answerAtHand(source));
        return;
    }
    if (g_Reads >= maxReads) {
        deliver({});
        return;
    }
    runAside(std::make_unique<SelectionRead>(qgetenv("DISPLAY"), Request{selectionOf(source), textTargets(), {}}),
             receiver, std::move(deliver));
}

bool ClipboardReader::readDrop(QObject* receiver, std::function<void(const Answer&)> deliver)
{
    const DragWatch* watch = dragWatch();
    std::optional<Request> request = watch ? watch->dropRequest() : std::nullopt;
    if (!request)
        return false;
    if (g_Reads >= maxReads) {
        deliver({});
        return true;
    }
    auto read = std::make_unique<SelectionRead>(qgetenv("DISPLAY"), std::move(*request));
    // A read that could not even be asked for fails when it runs.
    read->prepare();
    runAside(std::move(read), receiver, std::move(deliver));
    return true;
}

void ClipboardReader::watchDrops()
{
    if (dragWatch())
        return;
    if (xcb_connection_t* connection = guiConnection())
        dragWatch() = new DragWatch(connection);
}

bool ClipboardReader::isOtherProgramsDrop(const QDropEvent* drop)
{
    DragWatch* watch = dragWatch();
    return watch && !drop->source() && watch->isOtherProgramsData(drop->mimeData());
}

int ClipboardReader::readsUnderWay()
{
    return g_Reads;
}
