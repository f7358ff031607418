// Colours, fonts and background pictures of nodes.

#include "core/look/NodeLook.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPixmap>

#include "core/look/ColorSpec.h"
#include "core/look/StyledFont.h"
#include "core/protocol/Names.h"
#include "core/tree/NextTurn.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {
// Holds back a hidden widget's colours until it is first shown, when the
// parent's palette it inherits from is final.
class ColorApplier : public QObject
{
public:
    ColorApplier(Node* node, QWidget* widget)
        : QObject(widget)
        , m_Node(node)
        , m_Widget(widget)
    {
        widget->installEventFilter(this);
        waiting().insert(widget, this);
    }

    ~ColorApplier() override { forget(); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // Qt shows children before their parent: the containers still
            // waiting above this widget take their colours first, so that
            // this one inherits them.
            for (ColorApplier* above : waitingAbove(m_Node))
                above->apply();
            apply();
        }
        return false;
    }

private:
    void apply()
    {
        if (m_Applied)
            return;
        m_Applied = true;
        forget();
        parent()->removeEventFilter(this);
        m_Node->applyColors();
        // Not at once: Qt may still walk the widget's children, this one among them.
        callOnNextTurn(this, [this] { delete this; });
    }

    // The appliers still waiting, by widget: a container with many children
    // is not searched through once per child shown.
    static QHash<const QWidget*, ColorApplier*>& waiting()
    {
        static QHash<const QWidget*, ColorApplier*> appliers;
        return appliers;
    }

    void forget()
    {
        const auto found = waiting().constFind(m_Widget);
        if (found != waiting().constEnd() && found.value() == this)
            waiting().erase(found);
    }

    static ColorApplier* waitingOn(const QWidget* widget) { return waiting().value(widget); }

    // The appliers of the node's ancestors that still wait, outermost first.
    static QList<ColorApplier*> waitingAbove(const Node* node)
    {
        QList<ColorApplier*> above;
        for (const Node* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
            if (ColorApplier* applier = ancestor->hasWidget() ? waitingOn(ancestor->widget()) : nullptr)
                above.prepend(applier);
        return above;
    }

    Node* m_Node;
    const QWidget* m_Widget;
    bool m_Applied = false;
};

bool isExplicitlyHidden(const QWidget* widget)
{
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}
} // namespace

void initLookTables()
{
    initNamedColors();
    loadFontFamilies();
}

void Node::applyLook()
{
    applyColors();
    applyFontAndBackground();
}

void Node::scheduleLook()
{
    QWidget* target = widget();
    if (!target || target->isVisible() || !styleAttribute(styleAttrs::backgroundColor).isNull()
        || !styleAttribute(styleAttrs::backgroundImage).isNull()) {
        applyLook();
        return;
    }
    new ColorApplier(this, target);
    applyFontAndBackground();
}

void Node::applyColors()
{
    // An image replaces the background colour.
    const QString background =
        styleAttribute(styleAttrs::backgroundImage).isNull() ? styleAttribute(styleAttrs::backgroundColor) : QString();
    setColors(ColorSpec(styleAttribute(styleAttrs::textColor)), ColorSpec(background));
}

void Node::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (hasWidget())
        applyColorsTo(widget(), text, background);
}

void resetPalette(QWidget* widget)
{
    // A widget that never had a palette of its own already has the inherited one; working that out
    // again costs a palette lookup by class for every widget shown.
    if (widget->testAttribute(Qt::WA_SetPalette))
        widget->setPalette(QPalette());
}

void applyColorsTo(QWidget* target, const ColorSpec& text, const ColorSpec& background)
{
    resetPalette(target);
    QPalette palette = target->palette();
    if (background.isValid())
        palette.setColor(target->backgroundRole(), background.color());
    // A style that no longer gives a background colour stops the fill.
    target->setAutoFillBackground(background.isValid());
    QColor foreground = text.color();
    if (!text.isValid() && target->parentWidget())
        foreground = target->parentWidget()->palette().color(QPalette::Active, QPalette::WindowText);
    if (foreground.isValid())
        palette.setColor(target->foregroundRole(), foreground);
    target->setPalette(palette);
}

void Node::applyFontAndBackground()
{
    if (hasWidget())
        applyFontAndBackgroundTo(widget());
}

void Node::applyFontAndBackgroundTo(QWidget* target)
{
    applyFont(target);
    const QString image = styleAttribute(styleAttrs::backgroundImage);
    if (!image.isNull())
        view()->loadImage(this, image, true, false, false, true);
}

void Node::applyFont(QWidget* target)
{
    const QFont base = parent() ? parent()->font() : QApplication::font();
    target->setFont(styledFont(base, this));
}

QFont Node::font() const
{
    return hasWidget() ? widget()->font() : QApplication::font();
}

void Node::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (!hasWidget())
        return;
    QWidget* target = widget();
    applyBackgroundPixmapTo(target, pixmap, inherited);
    if (isExplicitlyHidden(target))
        return;
    for (Node* child : children()) {
        if (child->hasWidget() && child->styleAttribute(styleAttrs::backgroundImage).isNull()
            && child->styleAttribute(styleAttrs::backgroundColor).isNull())
            child->setBackgroundPixmap(pixmap, true);
    }
}

void applyBackgroundPixmapTo(QWidget* target, const QPixmap& pixmap, bool inherited)
{
    QPalette palette = target->palette();
    palette.setBrush(target->backgroundRole(), QBrush(pixmap));
    target->setPalette(palette);
    // An inherited image is the ancestor's showing through, so it lines up
    // with the ancestor's; only the widget that owns the image paints it.
    if (!inherited)
        target->setAutoFillBackground(true);
}

QPixmap backgroundPixmapOf(const QWidget* widget)
{
    return widget ? widget->palette().brush(widget->backgroundRole()).texture() : QPixmap();
}
