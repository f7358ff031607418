#include "windows/actions/ClipboardWatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <memory>
#include <xcb/xcb.h>

namespace {
// Whether some program owns the CLIPBOARD selection: a question to the X server, which answers at
// once, not to the owner.
bool x11ClipboardHasOwner(xcb_connection_t* connection)
{
    static constexpr char name[] = "CLIPBOARD";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &free);
    return owner && owner->owner != XCB_NONE;
}
} // namespace

ClipboardWatch& ClipboardWatch::instance()
{
    // Owned by the application object, so a test that makes a new one gets a new watch.
    static QPointer<ClipboardWatch> watch;
    if (!watch)
        watch = new ClipboardWatch;
    return *watch;
}

ClipboardWatch::ClipboardWatch()
    : QObject(qGuiApp)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardWatch::update);
    update();
}

void ClipboardWatch::update()
{
    const bool mayHold = currentState();
    if (mayHold == m_MayHoldText)
        return;
    m_MayHoldText = mayHold;
    Q_EMIT mayHoldTextChanged(mayHold);
}

bool ClipboardWatch::currentState() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Our own text is read here, without the window system.
    if (clipboard->ownsClipboard())
        return !clipboard->text().isEmpty();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        return x11ClipboardHasOwner(connection);
    // Elsewhere (offscreen, Wayland) the offered formats are known here without asking the owner.
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasText();
}
