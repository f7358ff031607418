/*
 * Builds the date field as a sunken frame that holds an edit line and a tool button, and opens an
 * FCalendarPopup when the button is pressed. The button's icon is a small calendar painted at run
 * time. FEditWithButton decides when a press reaches pressButton; m_CalendarOpen then refuses a
 * second pop-up until the first has been destroyed and one event-loop turn has passed. The format
 * handed to the pop-up is taken from the decoration's attributes, with the view's root node as the
 * fallback. The width hint is measured from that same format, with every letter turned into a
 * zero.
 */
#include "fields/edit/FDateEdit.h"

#include <QPainter>
#include <QTimer>

#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FCalendar.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

namespace {
// A small calendar sheet: a coloured header over a grid of days.
QPixmap calendarSheet(const QColor& header, const QColor& lines)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, 12, 12, Qt::white);
    painter.fillRect(0, 0, 12, 3, header);
    painter.setPen(lines);
    // The outline runs along the outermost pixels of the 12×12 sheet.
    painter.drawRect(0, 0, 11, 11);
    // Dots at x 2, 5 and 8 and at y 5 and 8 give a 3-by-2 grid of days below the 3-pixel header.
    for (int x = 2; x < 11; x += 3)
        for (int y = 5; y < 11; y += 3)
            painter.drawPoint(x, y);
    return pixmap;
}

// The two pictures of the button: in colour, and greyed while the field
// cannot be entered (still a calendar, not a blank square).
QIcon calendarIcon()
{
    QIcon icon(calendarSheet(Qt::darkRed, Qt::darkGray));
    icon.addPixmap(calendarSheet(Qt::gray, Qt::lightGray), QIcon::Disabled);
    return icon;
}
} // namespace

FDateEdit::FDateEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FEditWithButton(view, element, decoration)
{
    // The frame is the widget placed in the form. The button's name extends the frame's name: a
    // frame named d1 gives d1_ followed by objectNames::BUTTON.
    auto* container = new FEditWithButtonFrame(parent, this);
    auto* button =
        new FDateEditToolButton(container, container->objectName() + QLatin1Char('_') + objectNames::BUTTON, element);
    button->setIcon(calendarIcon());
    layOut(container, button);
    // The field also filters the button's events, so presses on the button pass through
    // FEditWithButton::eventFilter.
    button->installEventFilter(this);
}

FDateEdit::~FDateEdit()
{
    // The pop-up lives without a parent: it goes with its field.
    delete m_Popup;
}

DateFormat FDateEdit::dateFormat() const
{
    // Both the root node and the decoration may be missing. Each lookup below falls back to an
    // empty string.
    const Node* root = view()->rootNode();
    const Decoration* shown = decoration();
    const QString format = shown ? shown->attribute(attrs::format) : QString();
    const QString dbDate = root ? root->attribute(attrs::dbDate) : QString();
    // The decoration's century wins whenever the decoration carries the attribute at all, even
    // with an empty value. Only otherwise is the root's dbCentury used.
    const QString century = shown && shown->hasAttribute(attrs::century)
                                ? shown->attribute(attrs::century)
                                : (root ? root->attribute(attrs::dbCentury) : QString());
    // Any target type that begins with DATETIME marks a date-time field.
    const bool dateTime = shown && shown->attribute(attrs::internalTargetType).startsWith(values::DATETIME);
    return DateFormat(format, dbDate, century, dateTime, QDate::currentDate());
}

void FDateEdit::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::active) {
        // The button is enabled only for the value one. The base class still applies the active
        // state to the rest of the widget.
        button()->setEnabled(value == values::one);
        FWidget::attributeChanged(name, value);
    } else if (name == attrs::value) {
        // A new value goes straight into the line, where FLineEdit::setText pads it with the
        // picture template. The base class never sees it.
        lineEdit()->setText(value);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FDateEdit::askForFocus()
{
    view()->setFocusInNode(element());
    FEditWithButton::askForFocus();
}

void FDateEdit::pressButton()
{
    // A press does nothing while the field is read-only or while an earlier pop-up still counts as
    // open.
    if (isFieldReadOnly() || m_CalendarOpen)
        return;
    m_Popup = new FCalendarPopup(this, widget()->objectName(), dateFormat());
    // m_Popup is a QPointer and becomes null once the pop-up is destroyed, so the destructor's
    // delete then has nothing to free.
    connect(m_Popup, &QObject::destroyed, this, &FDateEdit::calendarDestroyed);
    m_CalendarOpen = true;
    m_Popup->placeAndShow();
}

void FDateEdit::calendarDestroyed()
{
    // Clearing the flag is deferred to the event loop. Any press handled in the same turn as the
    // destruction still finds the calendar open and is ignored.
    QTimer::singleShot(0, this, &FDateEdit::closePopup);
}

void FDateEdit::closePopup()
{
    m_CalendarOpen = false;
}

int FDateEdit::preferredWidth() const
{
    // This swaps one frame allowance of widthHint for a fixed 20 pixels. With widthHint = text +
    // 2×extraWidth, the result is text + extraWidth + 20.
    return widthHint() - extraWidth() + 20;
}

int FDateEdit::widthHint() const
{
    const Decoration* shown = decoration();
    // Without a decoration, or when the decoration names a sample text to measure, the generic
    // width applies.
    if (!shown || shown->hasAttribute(attrs::sample))
        return FWidget::widthHint();
    // Letters become zeros, so the format is measured as digits: a display format of dd.MM.yyyy is
    // measured as 00.00.0000.
    QString zeros = dateFormat().displayFormat();
    for (QChar& character : zeros)
        if (character.isLetter())
            character = QLatin1Char('0');
    int width = lineEdit()->fontMetrics().horizontalAdvance(zeros);
    // A decoration width larger than the format's length scales the measure in proportion: 10
    // characters at 70 pixels with width 15 give 70×15/10 = 105. A smaller width never shrinks it.
    if (!zeros.isEmpty() && shown->width() > zeros.size())
        width = width * shown->width() / int(zeros.size());
    // One frame width is added for each side.
    return width + 2 * extraWidth();
}
