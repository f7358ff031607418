#include "fields/edit/FDateEdit.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/EditWithButton.h"
#include "fields/edit/FCalendar.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

namespace {
// A small calendar sheet: a red header over a grid of days.
QIcon calendarIcon()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, 12, 12, Qt::white);
    painter.fillRect(0, 0, 12, 3, Qt::darkRed);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 11, 11);
    for (int x = 2; x < 11; x += 3)
        for (int y = 5; y < 11; y += 3)
            painter.drawPoint(x, y);
    painter.end();
    QIcon icon(pixmap);
    QPixmap disabled = pixmap;
    disabled.fill(Qt::lightGray);
    icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}
} // namespace

FDateEditContainer::FDateEditContainer(QWidget* parent, FDateEdit* owner)
    : QFrame(parent)
    , m_Owner(owner)
{}

FDateEdit::FDateEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    const QString name = element ? element->widgetName() : QString();
    auto* container = new FDateEditContainer(parent, this);
    container->setObjectName(name);
    m_Button = new FDateEditToolButton(container, name + QLatin1Char('_') + objectNames::BUTTON, element);
    m_Button->setIcon(calendarIcon());
    FLineEdit* lineEdit = layOutEditWithButton(container, m_Button, this, decoration, element);
    setWidgets(container, lineEdit);
    m_Button->installEventFilter(this);
    connect(m_Button, &QToolButton::clicked, this, &FDateEdit::clicked);
}

FDateEdit::~FDateEdit()
{
    // The pop-up lives without a parent: it goes with its field.
    delete m_Popup;
}

DateFormat FDateEdit::dateFormat() const
{
    const Node* root = view()->rootNode();
    const Decoration* shown = decoration();
    const QString format = shown ? shown->attribute(attrs::format) : QString();
    const QString dbDate = root ? root->attribute(attrs::dbDate) : QString();
    const QString century = shown && shown->hasAttribute(attrs::century)
                                ? shown->attribute(attrs::century)
                                : (root ? root->attribute(attrs::dbCentury) : QString());
    const bool dateTime = shown && shown->attribute(attrs::internalTargetType).startsWith(values::DATETIME);
    return DateFormat(format, dbDate, century, dateTime, QDate::currentDate());
}

void FDateEdit::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::active) {
        m_Button->setEnabled(value == values::one);
        FWidget::attributeChanged(name, value);
    } else if (name == attrs::value) {
        lineEdit()->setText(value);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FDateEdit::clicked()
{
    if (!element())
        return;
    if (element()->isCurrent() || isHighlighted()) {
        openCalendar();
        return;
    }
    // The field must have the focus first: the calendar opens when the ZRE moves it there.
    view()->setClickedButtonNode(element());
    view()->setFocusInNode(element());
    element()->userEntered(0);
}

void FDateEdit::openCalendar()
{
    if (isFieldReadOnly() || m_CalendarOpen)
        return;
    m_Popup = new FCalendarPopup(this, widget()->objectName(), dateFormat());
    connect(m_Popup, &QObject::destroyed, this, &FDateEdit::calendarDestroyed);
    m_CalendarOpen = true;
    m_Popup->placeAndShow();
}

void FDateEdit::calendarDestroyed()
{
    QTimer::singleShot(0, this, &FDateEdit::closePopup);
}

void FDateEdit::closePopup()
{
    m_CalendarOpen = false;
}

void FDateEdit::openWaitingCalendar()
{
    if (!element() || view()->clickedButtonNode() != element())
        return;
    view()->setClickedButtonNode(nullptr);
    openCalendar();
}

void FDateEdit::takeFocus()
{
    FWidget::takeFocus();
    openWaitingCalendar();
}

void FDateEdit::takeFocusInPlace()
{
    FWidget::takeFocusInPlace();
    openWaitingCalendar();
}

int FDateEdit::extraWidth() const
{
    const auto* frame = qobject_cast<const QFrame*>(widget());
    return frame ? frame->frameWidth() : 0;
}

int FDateEdit::preferredWidth() const
{
    return widthHint() - extraWidth() + 20;
}

int FDateEdit::widthHint() const
{
    const Decoration* shown = decoration();
    if (!shown || shown->hasAttribute(attrs::sample))
        return FWidget::widthHint();
    QString zeros = dateFormat().displayFormat();
    for (QChar& character : zeros)
        if (character.isLetter())
            character = QLatin1Char('0');
    int width = lineEdit()->fontMetrics().horizontalAdvance(zeros);
    if (!zeros.isEmpty() && shown->width() > zeros.size())
        width = width * shown->width() / int(zeros.size());
    return width + 2 * extraWidth();
}

bool FDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == lineEdit()) {
        if (!isButtonKey(event) || !m_Button->isEnabled())
            return false;
        clicked();
        return true;
    }
    return enterOnPress(watched, event, true);
}
