/*
 * Drives the X server of a test as a person would. Key presses, clicks, drags and window focus go
 * through an xdotool child process started by run. Keymap changes, close requests and window
 * queries go straight through XCB on the connection Qt itself uses. Input calls end in settle,
 * which pumps the client's events until the server's answers have been handled, so a test can
 * check the result right after the call returns. Every XCB call returns false or empty when the
 * application is not on the xcb platform.
 */
#include "tests/support/XInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace XInput {

bool run(const QStringList& arguments)
{
    QProcess xdotool;
    // xdotool reads the text it types in the locale's encoding, and a login's may be plain ASCII: the
    // texts given here are UTF-8.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set only in the child's environment; the test process's own locale is left as it is.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // Keep the client's event loop going: xdotool may wait for the client's answers to the server.
    QElapsedTimer clock;
    clock.start();
    // An end that the event loop took is not waited for again: waitForFinished() says false
    // for a program that has ended, and the loop would run to its time-out.
    while (xdotool.state() != QProcess::NotRunning && !xdotool.waitForFinished(5) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Success needs both a normal exit and exit code 0; a crash or a non-zero code gives false.
    const bool ok = xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    // Settles even after a failure, so events that partial input caused have still been handled.
    settle();
    return ok;
}

bool type(const QString& text, int delayMs)
{
    return run({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

namespace {
xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // nativeInterface gives null on a platform other than xcb, and callers treat a null connection
    // as failure.
    return x11 ? x11->connection() : nullptr;
}

// The keysym of a character: Latin-1 characters are their own, the others Unicode keysyms.
xcb_keysym_t keysymOf(char32_t character)
{
    // For example, 'é' (U+00E9) stays 0xE9, and '€' (U+20AC) becomes 0x010020AC.
    return character < 0x100 ? xcb_keysym_t(character) : xcb_keysym_t(0x01000000 | character);
}
} // namespace

bool mapCharacters(const QString& text)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    // The whole keymap is fetched at once; for keycodes 8 to 255, count is 248 and the copy holds
    // 248 × perKey keysyms.
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, uint8_t(count)), nullptr);
    if (!reply)
        return false;
    const int perKey = reply->keysyms_per_keycode;
    QList<xcb_keysym_t> keysyms(xcb_get_keyboard_mapping_keysyms(reply),
                                xcb_get_keyboard_mapping_keysyms(reply) + count * perKey);
    free(reply);
    // The search index is kept across characters and only moves down, so each free key is taken
    // once, starting from the highest keycode.
    int key = count - 1;
    for (const char32_t character : text.toUcs4()) {
        const xcb_keysym_t keysym = keysymOf(character);
        // The local copy is updated as keys are given out, so a character that repeats in the
        // text, or that the map already has, takes no second key.
        if (keysyms.contains(keysym))
            continue;
        // A free key: one without any keysym, taken from the top.
        while (key >= 0
               && std::any_of(keysyms.cbegin() + key * perKey, keysyms.cbegin() + (key + 1) * perKey,
                              [](xcb_keysym_t symbol) { return symbol != 0; }))
            --key;
        // The keymap has no free key left. Keys given out before this point stay changed.
        if (key < 0)
            return false;
        // Every column of the key gets the keysym, so the character comes out whatever the shift
        // level.
        std::fill(keysyms.begin() + key * perKey, keysyms.begin() + (key + 1) * perKey, keysym);
        xcb_change_keyboard_mapping(connection, 1, xcb_keycode_t(first + key), uint8_t(perKey),
                                    keysyms.constData() + key * perKey);
    }
    xcb_flush(connection);
    settle();
    return true;
}

bool keys(const QStringList& names, int delayMs)
{
    // The key names follow the delay option, so that option applies to every key in the list.
    return run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + names);
}

bool click(QWidget* widget, QPoint position, int button, int repeat)
{
    // Converts to screen coordinates, because xdotool moves the pointer in screen coordinates.
    return clickAt(widget->mapToGlobal(position), button, repeat);
}

bool clickAt(QPoint position, int button, int repeat)
{
    // Moving and clicking are two xdotool runs, each followed by a settle; if the move fails, the
    // click is not sent.
    return run({QStringLiteral("mousemove"), QString::number(position.x()), QString::number(position.y())})
           && run(
               {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QString::number(button)});
}

bool activate(QWidget* widget)
{
    QWidget* window = widget->window();
    window->raise();
    window->activateWindow();
    // windowfocus is tried only if windowactivate fails. Both requests use --sync, so xdotool
    // waits until the server reports the change.
    const bool ok = run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())})
                    || run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
    // The wait is evaluated first, so it happens even when both xdotool calls failed; the result
    // is true only when Qt sees the window active and one call succeeded.
    return QTest::qWaitForWindowActive(window) && ok;
}

bool drag(QWidget* widget, QPoint from, QPoint to)
{
    return dragAt(widget->mapToGlobal(from), widget->mapToGlobal(to));
}

bool dragAt(QPoint from, QPoint to, int button)
{
    // For a drag from (0,0) to (100,40), the pointer passes (50,20).
    const QPoint middle = (from + to) / 2;
    const auto moveTo = [](QPoint point) {
        return run({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    };
    const QString buttonName = QString::number(button);
    // The pointer passes a point between the two, so the press is followed by moves as a hand makes them.
    return moveTo(from) && run({QStringLiteral("mousedown"), buttonName}) && moveTo(middle) && moveTo(to)
           && run({QStringLiteral("mouseup"), buttonName});
}

namespace {
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // With only_if_exists 0 the server creates a missing atom, so XCB_ATOM_NONE comes back only
    // when no reply arrives.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}
} // namespace

bool closeByWindowManager(QWidget* widget)
{
    // Settling after the send lets the client handle the close before the caller checks the
    // result.
    const bool sent = closeWindow(quint32(widget->window()->winId()));
    settle();
    return sent;
}

bool closeWindow(quint32 window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent with an empty event mask, so the event goes only to the client that made the window, as
    // a window manager's close request does.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // True means the request was sent with valid atoms; it does not mean that the window closed.
    return message.type != XCB_ATOM_NONE && message.data.data32[0] != XCB_ATOM_NONE;
}

namespace {
// The items of a property of a window, in the property's format (8, 16 or 32 bits), at most 64 of 32 bits.
QByteArray propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, int format)
{
    constexpr uint32_t maxItems = 64;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxItems), nullptr);
    QByteArray bytes;
    // A missing property, or one in another format, gives empty bytes rather than a misread value.
    if (reply && reply->format == format)
        bytes =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return bytes;
}

QList<quint32> propertyItems(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const QByteArray bytes = propertyBytes(connection, window, property, 32);
    const auto* values = reinterpret_cast<const quint32*>(bytes.constData());
    // A trailing partial item is dropped: 12 bytes give 3 items.
    return QList<quint32>(values, values + bytes.size() / 4);
}
} // namespace

namespace {
QList<quint32> namedPropertyItems(xcb_window_t window, const char* name)
{
    xcb_connection_t* connection = x11Connection();
    const xcb_atom_t property = connection ? atom(connection, name) : xcb_atom_t(XCB_ATOM_NONE);
    if (property == XCB_ATOM_NONE)
        return {};
    return propertyItems(connection, window, property);
}
} // namespace

QList<quint32> windowProperty(QWidget* widget, const char* name)
{
    // Settles first, so changes from the steps just before have been handled before the property
    // is read.
    settle();
    return namedPropertyItems(xcb_window_t(widget->window()->winId()), name);
}

QList<quint32> screenProperty(const char* name)
{
    xcb_connection_t* connection = x11Connection();
    // Uses the root of the first screen the server lists.
    return connection ? namedPropertyItems(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, name)
                      : QList<quint32>();
}

bool windowExists(quint32 window)
{
    xcb_connection_t* connection = x11Connection();
    xcb_get_geometry_reply_t* geometry =
        connection ? xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr) : nullptr;
    const bool exists = geometry;
    free(geometry);
    return exists;
}

QList<TopLevel> topLevels()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    if (!tree)
        return {};
    const QList<xcb_window_t> children(xcb_query_tree_children(tree),
                                       xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    free(tree);
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(connection, "_NET_WM_NAME");
    QList<TopLevel> windows;
    for (const xcb_window_t window : children) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        // Unmapped and unviewable children are skipped; for them no geometry is requested at all.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        xcb_get_geometry_reply_t* geometry =
            viewable ? xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr) : nullptr;
        if (!geometry)
            continue;
        TopLevel topLevel;
        topLevel.id = window;
        // The position is relative to the root, because every window listed here is a child of the
        // root.
        topLevel.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        free(geometry);
        topLevel.title = QString::fromUtf8(propertyBytes(connection, window, nameAtom, 8));
        // Reads the first 32-bit item, or 0 when the property is missing or not in 32-bit format.
        topLevel.pid = propertyItems(connection, window, pidAtom).value(0);
        windows.append(topLevel);
    }
    return windows;
}

bool focusWindow(quint32 window)
{
    // Not waited for: a window that takes no focus (a pop-up that holds the keyboard) would never say it has it.
    return run({QStringLiteral("windowfocus"), QString::number(window)});
}

bool raiseWindow(quint32 window)
{
    return run({QStringLiteral("windowraise"), QString::number(window)});
}

QImage grab(QWidget* widget)
{
    settle();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    // Window 0 asks for the screen itself, so the image is what the server shows there, including
    // anything that covers the widget.
    return widget->screen()->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
}

void settle()
{
    // Two rounds: what the server sends back in answer to the first round arrives in the second.
    for (int round = 0; round < 2; ++round) {
        // Each round takes at least the 20 ms of qWait, so one call to settle lasts 40 ms or more.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
}

} // namespace XInput
