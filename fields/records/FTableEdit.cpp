/*
 * Keeps the text and alignment that a table-drawn cell shows in step with its Value. A value
 * change becomes the item's text: masked for a password decoration, otherwise passed through the
 * decoration's display text. Justify and numAlign changes recompute the alignment. Every alignment
 * or colour update ends by telling the table which Value changed, and the table repaints from the
 * item it reaches through that Value.
 */
#include "fields/records/FTableEdit.h"

#include <QStyle>

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "fields/base/Decoration.h"
#include "fields/base/Value.h"
#include "fields/base/ValueContainerNode.h"
#include "fields/records/FTable.h"

FTableEdit::FTableEdit(View* view, Value* value, Decoration* decoration, FTable* table)
    : FWidget(view, value, decoration)
    , m_Value(value)
    , m_Table(table)
    , m_Item(std::make_unique<FTableItem>(this))
{
    // Vertical centring only, until updateAlignment sets the full flags.
    m_Item->setAlignment(Qt::AlignVCenter);
}

FTableEdit::~FTableEdit() = default;

void FTableEdit::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::value) {
        const Decoration* shown = decoration();
        if (shown && shown->attribute(attrs::isPassword) == values::one) {
            // The mask repeats the style's password character once per character of the value, so
            // only the length shows.
            const QChar mask(m_Table->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, m_Table));
            m_Item->setText(QString(value.size(), mask));
        } else {
            m_Item->setText(shown ? shown->displayText(value) : value);
        }
        // The alignment depends on line feeds in the text.
        updateAlignment();
    } else if (name == attrs::justify || name == attrs::numAlign) {
        updateAlignment();
    }
}

bool FTableEdit::canPaste() const
{
    // Pasting needs a list owner that is not a display array; a Value without a list owner never
    // pastes.
    const Node* owner = m_Value->listOwner();
    return owner && owner->attribute(attrs::dialogType) != values::DisplayArray;
}

void FTableEdit::updateAlignment()
{
    // Example: text "a\nb" with justify "right" gives AlignTop | AlignRight; a one-line text
    // without justify, under a parent whose numAlign is "1", gives AlignVCenter | AlignRight
    // unless the decoration is a combo box.
    int alignment = m_Item->text().contains(QLatin1Char('\n')) ? int(Qt::AlignTop) : int(Qt::AlignVCenter);
    const Decoration* shown = decoration();
    const QString justify = shown ? shown->attribute(attrs::justify) : QString();
    // An explicit justify wins over the parent's numAlign; a justify value other than the three
    // known ones leaves only the vertical flag.
    if (shown && shown->hasAttribute(attrs::justify)) {
        if (justify == values::right)
            alignment |= Qt::AlignRight;
        else if (justify == values::center)
            alignment |= Qt::AlignHCenter;
        else if (justify == values::left)
            alignment |= Qt::AlignLeft;
    } else if (shown && shown->parent() && shown->parent()->attribute(attrs::numAlign) == values::one
               && shown->kind() != NodeKind::ComboBox) {
        alignment |= Qt::AlignRight;
    }
    m_Item->setAlignment(alignment);
    m_Table->valueChanged(m_Value);
}

void FTableEdit::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    // The table paints the cell: the Value's style colours wait in the item.
    m_Item->setStyleColors(text, background);
    m_Table->valueChanged(m_Value);
}
