/*
 * Builds a window's action panel frame and ring menu frame from the style attributes of a source
 * node, then forwards resize and background refreshes to them. build must run first: until then
 * both QPointers are null, so frameAt returns null, sideFrames is empty and the refreshes do
 * nothing. When both frames dock at the same area the ring shares the panel's object. For that
 * reason relayout and updateBackground skip the ring when it is the panel, and sideFrames lists a
 * shared frame once.
 */
#include "windows/actions/ActionFrames.h"

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "windows/main/FMainWindow.h"

namespace {
// Returns null without asking the view when the position word gave no dock area. Otherwise the
// view's createActionFrame may give null or some other QObject, and qobject_cast turns either into
// null.
ActionFrame* makeFrame(View* view, FMainWindow* window, const Node* source, Qt::ToolBarArea area,
                       const QString& sizeName, const QString& textHiddenName)
{
    if (area == Qt::NoToolBarArea)
        return nullptr;
    QObject* frame = view->createActionFrame(window, area, source->styleAttribute(sizeName),
                                             source->styleAttribute(textHiddenName) == values::yes);
    return qobject_cast<ActionFrame*>(frame);
}
} // namespace

void ActionFrames::build(View* view, FMainWindow* window, const Node* source)
{
    const Qt::ToolBarArea panelArea = dockFromPosition(source->styleAttribute(styleAttrs::actionPanelPosition));
    const Qt::ToolBarArea ringArea = dockFromPosition(source->styleAttribute(styleAttrs::ringMenuPosition));
    m_Panel = makeFrame(view, window, source, panelArea, styleAttrs::actionPanelButtonSize,
                        styleAttrs::actionPanelButtonTextHidden);
    // Sharing needs a panel that was actually made. If the panel came back null at a real area,
    // the ring still gets its own attempt at that area.
    if (m_Panel && ringArea == panelArea)
        m_Ring = m_Panel;
    else
        m_Ring = makeFrame(view, window, source, ringArea, styleAttrs::ringMenuButtonSize,
                           styleAttrs::ringMenuButtonTextHidden);
}

ActionFrame* ActionFrames::frameAt(Qt::ToolBarArea area) const
{
    // The panel is tested first, so when both frames sit at the same area the panel is the one
    // returned.
    for (ActionFrame* frame : {m_Panel.data(), m_Ring.data()}) {
        if (frame && frame->position() == area)
            return frame;
    }
    return nullptr;
}

QList<ActionFrame*> ActionFrames::sideFrames() const
{
    QList<ActionFrame*> frames;
    for (ActionFrame* frame : {m_Panel.data(), m_Ring.data()}) {
        const bool side =
            frame && (frame->position() == Qt::LeftToolBarArea || frame->position() == Qt::RightToolBarArea);
        // contains drops the ring when it is the same object as the panel, so a shared frame
        // appears once.
        if (side && !frames.contains(frame))
            frames.append(frame);
    }
    return frames;
}

void ActionFrames::relayout() const
{
    if (m_Panel)
        m_Panel->handleResize();
    if (m_Ring && m_Ring != m_Panel)
        m_Ring->handleResize();
}

void ActionFrames::updateBackground() const
{
    if (m_Panel)
        m_Panel->updateBackground();
    if (m_Ring && m_Ring != m_Panel)
        m_Ring->updateBackground();
}
