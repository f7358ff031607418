#include "windows/main/WindowStyleFlags.h"

#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
void setHint(Qt::WindowFlags& flags, Qt::WindowType hint, const QString& option)
{
    if (option == values::yes)
        flags |= hint;
    else if (option == values::no)
        flags &= ~hint;
}
} // namespace

Qt::WindowFlags styledWindowFlags(const Node* node, Qt::WindowFlags base, bool sizable)
{
    Qt::WindowFlags flags = base | Qt::CustomizeWindowHint;
    const QString border = node->styleAttribute(styleAttrs::border);
    if (border == values::none) {
        flags |= Qt::FramelessWindowHint;
    } else if (border != values::frame) {
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (border == values::tool)
            flags |= Qt::Tool;
    }
    // A dialog border: the user cannot resize the window.
    if (!sizable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    setHint(flags, Qt::WindowMinimizeButtonHint, node->styleAttribute(styleAttrs::windowOptionMinimize));
    setHint(flags, Qt::WindowMaximizeButtonHint, node->styleAttribute(styleAttrs::windowOptionMaximize));
    setHint(flags, Qt::WindowSystemMenuHint, node->styleAttribute(styleAttrs::windowSystemMenu));
    if (node->styleAttribute(styleAttrs::windowOptionClose) == values::no)
        flags &= ~Qt::WindowCloseButtonHint;
    // The title bar's buttons belong to the system menu: a window without one has none of them (Qt would
    // give a window with any of them a system menu and a title again).
    if (!flags.testFlag(Qt::WindowSystemMenuHint))
        flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    return flags;
}
