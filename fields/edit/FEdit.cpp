#include "fields/edit/FEdit.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <utility>

#include "core/protocol/Names.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FLineEdit.h"

FEdit::FEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    auto* lineEdit = new FLineEdit(parent, element ? element->widgetName() : QString(), decoration, element, this);
    setWidgets(lineEdit, lineEdit);
    lineEdit->installEventFilter(this);
}

FEdit::~FEdit() = default;

void FEdit::attributeChanged(const QString& name, const QString& value)
{
    // Values from the ZRE are not the user's changes: nothing reacts to them.
    const QSignalBlocker blocker(lineEdit());
    if (name == attrs::value) {
        if (lineEdit() && lineEdit()->text() != lineEdit()->shownText(value))
            lineEdit()->setText(value);
        return;
    }
    FWidget::attributeChanged(name, value);
}

int FEdit::extraWidth() const
{
    const FLineEdit* edit = lineEdit();
    return edit && edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
}

bool FEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The context menu that follows a debug click belongs to the click: it opens no edit menu.
    if (event->type() == QEvent::ContextMenu && watched == lineEdit())
        return std::exchange(m_DebugClicked, false);
    const bool debugClick = enterOnPress(watched, event, false);
    if (debugClick && watched == lineEdit())
        m_DebugClicked = true;
    return debugClick;
}
