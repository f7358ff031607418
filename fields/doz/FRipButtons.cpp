/*
 * FRipBUTTON and FRipBMP each wrap an FPushButton from makeButton that never takes the focus. A
 * click on FRipBUTTON, or a press on FRipBMP, performs an action named in the decoration's config,
 * but only while the field's element is in the View's current window. A value of "!" or "*"
 * switches the button on or off; any other value sets the caption or names the picture.
 */
#include "fields/doz/FRipButtons.h"

#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "fields/base/FormElement.h"
#include "fields/doz/DozConfig.h"
#include "fields/doz/DozSupport.h"
#include "windows/actions/FPushButton.h"

namespace {
FPushButton* makeButton(View* view, FormElement* element, QWidget* parent)
{
    auto* button = new FPushButton(parent, element ? element->widgetName() : QString(), view, element);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

FRipBUTTON::FRipBUTTON(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
    , m_Button(makeButton(view, element, parent))
{
    m_Button->setText(QStringLiteral(" "));
    setWidgets(m_Button, nullptr);
    connect(m_Button, &QPushButton::clicked, this, &FRipBUTTON::clicked);
}

FRipBUTTON::~FRipBUTTON() = default;

void FRipBUTTON::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::value) {
        if (!doz::applyEnableFlag(m_Button, value))
            m_Button->setText(value.isEmpty() ? QStringLiteral(" ") : value);
    } else if (name == attrs::active) {
        m_Button->setEnabled(value == values::one);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRipBUTTON::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    // Only a pixmap set on this field itself reaches the base; one inherited from a container is
    // ignored.
    if (!inherited)
        FWidget::setBackgroundPixmap(pixmap, inherited);
}

void FRipBUTTON::clicked()
{
    if (doz::isInCurrentWindow(*this))
        doz::performAction(view(), doz::config(*this).toLower());
}

FRipBMP::FRipBMP(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
    , m_Button(makeButton(view, element, parent))
{
    m_Button->setFlat(true);
    setWidgets(m_Button, nullptr);
    // Connected to pressed rather than clicked, so the action runs as the mouse goes down.
    connect(m_Button, &QPushButton::pressed, this, &FRipBMP::pressed);
}

FRipBMP::~FRipBMP() = default;

void FRipBMP::requestImage(const QString& name, bool useCache)
{
    // Without a name or an element nothing is requested and the button's image name stays as it
    // was.
    if (name.isEmpty() || !element())
        return;
    view()->loadImage(element(), name, useCache, true, false, false);
    m_Button->setImageName(name);
}

void FRipBMP::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::config) {
        // The first word of config names the picture, requested with useCache false; an empty
        // config requests nothing.
        requestImage(dozConfig::word(value, 0), false);
    } else if (name == attrs::value) {
        if (doz::applyEnableFlag(m_Button, value))
            return;
        // Any other value enables the button again, undoing an earlier "*", and names a picture
        // requested with useCache true.
        m_Button->setEnabled(true);
        requestImage(value, true);
    } else if (name == attrs::active) {
        m_Button->setEnabled(value == values::one);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRipBMP::setImage(const QPixmap& pixmap, const QString&, bool)
{
    m_Button->setIcon(pixmap);
    // The icon size follows the picture, so the icon is shown at the picture's own size.
    m_Button->setIconSize(pixmap.size());
}

void FRipBMP::pressed()
{
    // The second config word, lowercased, names the action, since the first word names the
    // picture.
    if (doz::isInCurrentWindow(*this))
        doz::performAction(view(), doz::configWord(*this, 1).toLower());
}
