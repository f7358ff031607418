/*
 * Shows a Doz field's "value" in a plain-text QLabel that takes no focus. The label is aligned
 * left unless "justify" is right, and every other attribute goes on to FWidget.
 */
#include "fields/doz/FRipLABEL.h"

#include <QLabel>

#include "core/protocol/Names.h"
#include "fields/base/FormElement.h"

FRipLABEL::FRipLABEL(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
    , m_Label(new QLabel(parent))
{
    m_Label->setObjectName(element ? element->widgetName() : QString());
    // Texts from the ZRE are shown as they are, never as markup.
    m_Label->setTextFormat(Qt::PlainText);
    m_Label->setFocusPolicy(Qt::NoFocus);
    m_Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWidgets(m_Label, nullptr);
}

FRipLABEL::~FRipLABEL() = default;

void FRipLABEL::attributeChanged(const QString& name, const QString& value)
{
    // Any justify value other than right aligns the text left; vertical centring is kept either
    // way.
    if (name == attrs::value)
        m_Label->setText(value);
    else if (name == attrs::justify)
        m_Label->setAlignment((value == values::right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    else
        FWidget::attributeChanged(name, value);
}
