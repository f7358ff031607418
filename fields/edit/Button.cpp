/*
 * A Node of kind Button that creates an FPushButton when its widget is made, registers itself as
 * an action user, and triggers its action through the registry when clicked. attributeChanged does
 * nothing until the widget exists, so createWidget applies the display attributes again once the
 * widget is set. Whether the button is enabled combines the action's active state with a "*"
 * switch-off carried by "value". Pictures requested through loadImage come back through
 * setIconSet.
 */
#include "fields/edit/Button.h"

#include <QGridLayout>

#include "core/images/IconLooks.h"
#include "core/images/ImageLoader.h"
#include "core/look/ColorSpec.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/actions/FPushButton.h"

Button::Button(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    setAttribute(attrs::sizePolicy, attrs::initial, false);
}

Button::~Button()
{
    // This undoes the addActionUser call made in createWidget.
    view()->actionRegistry().removeActionUser(this);
}

int Button::kind() const
{
    return NodeKind::Button;
}

FPushButton* Button::pushButton() const
{
    return hasWidget() ? static_cast<FPushButton*>(widget()) : nullptr;
}

void Button::createWidget()
{
    // The internal action name is set to the node's name before registering; widgetName uses it as
    // well.
    setAttribute(attrs::internalActionName, attribute(attrs::name), true);
    view()->actionRegistry().addActionUser(this);
    auto* button = new FPushButton(parent() ? parent()->widget() : nullptr, widgetName(), view(), this);
    setWidget(button);
    button->setFocusPolicy(Qt::NoFocus);
    // Attributes set before the widget existed were ignored by attributeChanged, so they are
    // applied again now.
    for (const QString& name :
         {attrs::color, attrs::image, attrs::comment, attrs::text, attrs::value, attrs::fontPitch})
        applyAttribute(name);
    connect(button, &QPushButton::clicked, this, &Button::clicked);
    if (parent())
        parent()->placeChild(this);
}

void Button::clicked()
{
    // The field gets the focus before its action runs.
    view()->setFocusInNode(this);
    view()->actionRegistry().triggerAction(QString(), this);
}

void Button::attributeChanged(const QString& name, const QString& value)
{
    FPushButton* button = pushButton();
    if (!button)
        return;
    if (name == attrs::active || name == attrs::internalActive) {
        // The ZRE's "active" and the registry's internal one set the same flag, and whichever
        // arrives last decides.
        m_ActionActive = value == values::one;
        updateEnabled();
    } else if (name == attrs::text) {
        button->setText(value);
    } else if (name == attrs::value) {
        // "!" switches the button back on and "*" switches it off; neither becomes the button's
        // text.
        if (value == values::bang || value == values::star) {
            m_SwitchedOff = value == values::star;
            updateEnabled();
        } else {
            // An empty value shows a single space rather than no text.
            button->setText(value.isEmpty() ? QStringLiteral(" ") : value);
        }
    } else if (name == attrs::color) {
        setButtonColor(value);
    } else if (name == attrs::image) {
        // The ellipsis dots stay until setIconSet delivers the loaded picture.
        showPlaceholder(button);
        view()->loadImage(this, value);
    } else if (name == attrs::hidden) {
        setHidden(value == values::one);
    } else if (name == attrs::comment) {
        button->setToolTip(plainToolTip(value));
    } else if (name == attrs::fontPitch) {
        applyFont(button);
    }
}

void Button::showPlaceholder(FPushButton* button)
{
    const QPixmap dots = ellipsisPixmap();
    button->setIcon(QIcon(dots));
    button->setIconSize(dots.size());
    button->setAwaitingPicture(true);
}

void Button::updateEnabled()
{
    // The registry's "_Active" follows the action after every command: it must not undo a "*".
    pushButton()->setEnabled(m_ActionActive && !m_SwitchedOff);
}

void Button::setButtonColor(const QString& name)
{
    QWidget* button = widget();
    QPalette palette = button->palette();
    const QColor background = palette.color(button->backgroundRole());
    // A color name that ColorSpec cannot read leaves the Button role unchanged.
    if (const ColorSpec color(name); color.isValid())
        palette.setColor(QPalette::Button, color.color());
    palette.setColor(button->backgroundRole(), background);
    button->setPalette(palette);
}

void Button::setHidden(bool hidden)
{
    widget()->setVisible(!hidden);
    // When the button is shown again, the parent places it anew. When it is hidden, it leaves the
    // grid so it holds no cell.
    if (!hidden) {
        if (parent())
            parent()->placeChild(this);
    } else if (QGridLayout* grid = parentGridLayout()) {
        grid->removeWidget(widget());
    }
}

QString Button::widgetName() const
{
    const Node* window = windowNode();
    if (!window)
        return QString();
    // For example, window Main, node name B, action save and tag "top row" give
    // Main_B_save_tag_top_row. With no window node the name is empty.
    QString name = window->attribute(attrs::name) + QLatin1Char('_') + nodeName() + QLatin1Char('_')
                   + attribute(attrs::internalActionName);
    if (const QString tag = attribute(attrs::tag); !tag.isEmpty())
        name += QStringLiteral("_tag_") + QString(tag).replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

void Button::setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name)
{
    FPushButton* button = pushButton();
    if (!button)
        return;
    m_Picture = pixmap;
    // A picture fetched over HTTP first comes as an empty stand-in: the real one is still to come.
    button->setAwaitingPicture(ImageLoader::isPendingName(name));
    button->setIcon(icons);
    // Delivered unscaled: the picture shows at its own size.
    button->setIconSize(pixmap.size());
    button->setImageName(name);
}

QString Button::imageSizeKey() const
{
    // No size key is given, which matches the picture being delivered unscaled.
    return QString();
}

void Button::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    // A picture inherited from a container is ignored; only the button's own picture is shown.
    if (!inherited)
        Node::setBackgroundPixmap(pixmap, inherited);
}
