// Colours, fonts and background pictures of nodes.

#include <QApplication>
#include <QPixmap>

#include "core/ColorSpec.h"
#include "core/Node.h"

void Node::applyLook()
{
    // Applying the look goes entirely through applyFontAndBackground.
    applyFontAndBackground();
}

void Node::scheduleLook()
{
    // Scheduling applies the look at once.
    applyLook();
}

void Node::applyFontAndBackground()
{}

void Node::setColors(const ColorSpec&, const ColorSpec&)
{}

void Node::applyFont(QWidget*)
{}

QFont Node::font() const
{
    // The widget's font if the node has one, else the application's default.
    return hasWidget() ? widget()->font() : QApplication::font();
}

void Node::setBackgroundPixmap(const QPixmap&, bool)
{}
