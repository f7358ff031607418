/*
 * Builds and drives a date field's calendar pop-up. FCalendar lays out a header (previous and next
 * buttons, a month combo and a year spin box), a row of day names and a grid of 42 day labels, and
 * keeps one current date. Every change of that date, from arrows, combo, spin box, clicks, keys or
 * the repeat timer, goes through setDate, which redraws the grid and header and writes the line
 * edit. Events of the child widgets are handled in one event filter. FCalendarPopup holds the
 * calendar in a Qt::Popup frame, stands in for the line edit's focus while open, and restores the
 * starting text on Escape.
 */
#include "fields/edit/FCalendar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "fields/edit/FDateEdit.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

namespace {
const QColor gridBackground(0xEE, 0xEE, 0xEE);
constexpr int repeatMs = 250;

// An invalid colour leaves that role alone. Background filling is on only when a background is
// given, so passing none also switches filling off.
void setColors(QWidget* widget, const QColor& text, const QColor& background)
{
    QPalette palette = widget->palette();
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    if (background.isValid())
        palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(background.isValid());
}

bool rightToLeft(const QWidget* widget)
{
    return widget->layoutDirection() == Qt::RightToLeft;
}
} // namespace

FCalendar::FCalendar(QWidget* parent, FLineEdit* lineEdit, const DateFormat& format)
    : QWidget(parent)
    , m_LineEdit(lineEdit)
    , m_Highlight(palette().color(QPalette::Active, QPalette::Highlight))
    , m_Format(format.displayFormat())
{
    setObjectName(QStringLiteral("FCalendar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildDayNames());
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(buildDaysGrid());
    m_RepeatTimer.setSingleShot(true);
    // The timer repeats a held previous or next button: it fires changeDate, which re-arms it
    // while a step is set.
    connect(&m_RepeatTimer, &QTimer::timeout, this, &FCalendar::changeDate);
    // A date the calendar cannot show opens it on today, as a text it cannot read does.
    const QDate read = format.parseText(lineEdit ? lineEdit->text() : QString());
    // setDate also writes the date back into the line edit in the display format, so opening the
    // calendar rewrites the field's text.
    setDate(isShowable(read) ? read : QDate::currentDate());
}

bool FCalendar::isShowable(const QDate& date)
{
    return date.isValid() && date.year() >= firstYear && date.year() <= lastYear;
}

QWidget* FCalendar::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    m_PreviousButton = new FToolButton(header, QStringLiteral("previousMonth"), nullptr);
    // In right-to-left layouts the arrows swap, so "previous" still points toward the start of the
    // line.
    m_PreviousButton->setArrowType(rightToLeft(this) ? Qt::RightArrow : Qt::LeftArrow);
    m_MonthCombo = new QComboBox(header);
    const QLocale locale;
    for (int month = 1; month <= 12; ++month)
        m_MonthCombo->addItem(locale.monthName(month, QLocale::LongFormat));
    // activated fires only on a user's choice, not when updateDays sets the index.
    connect(m_MonthCombo, qOverload<int>(&QComboBox::activated), this, &FCalendar::changeMonth);
    m_YearSpin = new QSpinBox(header);
    m_YearSpin->setRange(firstYear, lastYear);
    m_YearSpin->setSingleStep(1);
    // valueChanged also fires for values set in code, which is why updateDays blocks the spin box
    // while it syncs it.
    connect(m_YearSpin, qOverload<int>(&QSpinBox::valueChanged), this, &FCalendar::changeYear);
    m_NextButton = new FToolButton(header, QStringLiteral("nextMonth"), nullptr);
    m_NextButton->setArrowType(rightToLeft(this) ? Qt::LeftArrow : Qt::RightArrow);
    for (QWidget* widget : {static_cast<QWidget*>(m_PreviousButton), static_cast<QWidget*>(m_MonthCombo),
                            static_cast<QWidget*>(m_YearSpin), static_cast<QWidget*>(m_NextButton)}) {
        row->addWidget(widget);
        // Each header widget reports to eventFilter, which handles keys for the combo and spin box
        // and press-and-hold for the arrow buttons.
        widget->installEventFilter(this);
    }
    return header;
}

QWidget* FCalendar::buildDayNames()
{
    auto* names = new QWidget(this);
    auto* row = new QHBoxLayout(names);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    setColors(names, {}, QColor(0xEE, 0xEE, 0xEE));
    const QLocale locale;
    // Qt counts Monday as 1 and Sunday as 7; the week here starts on Sunday.
    for (int column = 0; column < 7; ++column) {
        auto* name = new QLabel(locale.dayName(column == 0 ? 7 : column, QLocale::ShortFormat), names);
        name->setAlignment(Qt::AlignCenter);
        setColors(name, Qt::darkBlue, {});
        row->addWidget(name);
    }
    return names;
}

QWidget* FCalendar::buildDaysGrid()
{
    m_DaysGrid = new QWidget(this);
    m_DaysGrid->setObjectName(QStringLiteral("daysGrid"));
    m_DaysGrid->setFocusPolicy(Qt::StrongFocus);
    auto* grid = new QGridLayout(m_DaysGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    setColors(m_DaysGrid, {}, gridBackground);
    for (int cell = 0; cell < cellCount; ++cell) {
        auto* label = new QLabel(m_DaysGrid);
        label->setAlignment(Qt::AlignCenter);
        const int column = cell % 7;
        // Columns 0 and 6, Sunday and Saturday, get a grey background.
        setColors(label, Qt::black, column == 0 || column == 6 ? QColor(Qt::lightGray) : QColor(Qt::white));
        label->installEventFilter(this);
        // Cells fill row by row: cell 8 sits in row 1, column 1.
        grid->addWidget(label, cell / 7, column);
        m_DayLabels.append(label);
    }
    m_DaysGrid->installEventFilter(this);
    return m_DaysGrid;
}

int FCalendar::firstCell() const
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and modulo 7 turns Sunday into column 0. A
    // month starting on a Wednesday (3) puts day 1 in cell 3.
    return QDate(m_Date.year(), m_Date.month(), 1).dayOfWeek() % 7;
}

void FCalendar::setDate(const QDate& date)
{
    // Invalid dates and years outside firstYear to lastYear are ignored, so stepping at either end
    // stops there.
    if (!isShowable(date))
        return;
    m_Date = date;
    updateDays();
}

void FCalendar::updateDays()
{
    const int first = firstCell();
    const int days = m_Date.daysInMonth();
    m_CurrentLabel = nullptr;
    for (int cell = 0; cell < cellCount; ++cell) {
        QLabel* label = m_DayLabels.at(cell);
        // With first at 3, cell 3 holds day 1 and cell 33 day 31. Cells before and after the month
        // stay blank, and clicks on them are ignored.
        const int day = cell - first + 1;
        const bool inMonth = day >= 1 && day <= days;
        label->setText(inMonth ? QString::number(day) : QString());
        const bool chosen = inMonth && day == m_Date.day();
        setColors(label, chosen ? QColor(Qt::red) : QColor(Qt::black), {});
        // setColors with no background has just turned filling off, so it is switched back on to
        // keep the weekday or weekend colour set in buildDaysGrid.
        label->setAutoFillBackground(true);
        if (chosen)
            m_CurrentLabel = label;
    }
    {
        // Blocking keeps the combo and spin box from calling changeMonth or changeYear while they
        // are brought in line with the date.
        const QSignalBlocker comboBlocker(m_MonthCombo);
        const QSignalBlocker spinBlocker(m_YearSpin);
        m_MonthCombo->setCurrentIndex(m_Date.month() - 1);
        m_YearSpin->setValue(m_Date.year());
    }
    if (m_LineEdit)
        m_LineEdit->setText(DateFormat::format(m_Date, m_Format));
}

void FCalendar::changeDate()
{
    // m_MonthStep is 1 or -1 while an arrow button is held, so each timeout moves one month and
    // re-arms the timer. At 0 the date stays and no new timeout is started.
    setDate(m_Date.addMonths(m_MonthStep));
    if (m_MonthStep != 0)
        m_RepeatTimer.start(repeatMs);
}

void FCalendar::changeYear(int year)
{
    // addYears keeps month and day where it can, so 29 February becomes the 28th in a common year.
    setDate(m_Date.addYears(year - m_Date.year()));
}

void FCalendar::changeMonth(int index)
{
    // Moving by the difference in months keeps the day where it can: from 31 January, choosing
    // April gives 30 April.
    setDate(m_Date.addMonths(index + 1 - m_Date.month()));
}

void FCalendar::setGridFocusLook(bool focused)
{
    setColors(m_DaysGrid, {}, focused ? m_Highlight : gridBackground);
}

bool FCalendar::gridKey(QKeyEvent* event)
{
    // In the grid, Left and Right step a day and Up and Down a week. In right-to-left layouts Left
    // and Right trade directions.
    const bool mirrored = rightToLeft(this);
    int days = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        days = mirrored ? 1 : -1;
        break;
    case Qt::Key_Right:
        days = mirrored ? -1 : 1;
        break;
    case Qt::Key_Up:
        days = -7;
        break;
    case Qt::Key_Down:
        days = 7;
        break;
    default:
        return false;
    }
    // Alt with the arrows closes the pop-up instead.
    if (event->modifiers() & Qt::AltModifier)
        return false;
    setDate(m_Date.addDays(days));
    return true;
}

bool FCalendar::monthKey(QKeyEvent* event)
{
    // On the month combo all four arrows change the month. Left and Right are mirrored in
    // right-to-left layouts, Up and Down are not, and Tab moves focus on.
    const bool mirrored = rightToLeft(this);
    int months = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        months = mirrored ? 1 : -1;
        break;
    case Qt::Key_Up:
        months = -1;
        break;
    case Qt::Key_Right:
        months = mirrored ? -1 : 1;
        break;
    case Qt::Key_Down:
        months = 1;
        break;
    case Qt::Key_Tab:
        focusNextChild();
        return true;
    default:
        return false;
    }
    if (event->modifiers() & Qt::AltModifier)
        return false;
    setDate(m_Date.addMonths(months));
    return true;
}

bool FCalendar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The grid shows focus by taking the highlight colour, and its arrow keys move the day.
    if (watched == m_DaysGrid) {
        if (type == QEvent::FocusIn || type == QEvent::FocusOut)
            setGridFocusLook(type == QEvent::FocusIn);
        return type == QEvent::KeyPress && gridKey(static_cast<QKeyEvent*>(event));
    }
    if (watched == m_MonthCombo && type == QEvent::KeyPress)
        return monthKey(static_cast<QKeyEvent*>(event));
    // Only Tab is taken from the spin box, so its own arrows still step the year.
    if (watched == m_YearSpin && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        focusNextChild();
        return true;
    }
    // A press starts stepping and a release stops it. Returning false lets the buttons still react
    // to the mouse themselves.
    if (watched == m_PreviousButton || watched == m_NextButton) {
        if (type == QEvent::MouseButtonPress) {
            m_MonthStep = watched == m_NextButton ? 1 : -1;
            changeDate();
        } else if (type == QEvent::MouseButtonRelease) {
            m_MonthStep = 0;
            m_RepeatTimer.stop();
        }
        return false;
    }
    // Anything else that is not a day label, and any blank cell outside the month, passes through
    // untouched.
    auto* label = qobject_cast<QLabel*>(watched);
    const qsizetype cell = m_DayLabels.indexOf(label);
    if (cell < 0 || label->text().isEmpty())
        return false;
    if (type == QEvent::MouseButtonPress) {
        // A single click picks the day and moves focus to the grid for the keyboard. A double
        // click closes the pop-up through dayChosen.
        setDate(QDate(m_Date.year(), m_Date.month(), label->text().toInt()));
        m_DaysGrid->setFocus();
        return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
        emit dayChosen();
        return true;
    }
    return false;
}

FCalendarPopup::FCalendarPopup(FDateEdit* dateEdit, const QString& name, const DateFormat& format)
    : QFrame(nullptr, Qt::Popup)
    , m_LineEdit(dateEdit->lineEdit())
    , m_InitialText(m_LineEdit ? m_LineEdit->text() : QString())
{
    setObjectName(name);
    // With this attribute, close() destroys the pop-up, so the destructor runs on every way of
    // closing it.
    setAttribute(Qt::WA_DeleteOnClose);
    // While the pop-up is open it is the line edit's focus proxy, so focus given to the field
    // lands in the pop-up. The destructor undoes this.
    if (m_LineEdit)
        m_LineEdit->setFocusProxy(this);
    // A thin black frame around the calendar.
    setColors(this, {}, Qt::black);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_Calendar = new FCalendar(this, m_LineEdit, format);
    setColors(m_Calendar, {}, palette().color(QPalette::Active, QPalette::Button));
    layout->addWidget(m_Calendar);
    connect(m_Calendar, &FCalendar::dayChosen, this, &QWidget::close);
}

FCalendarPopup::~FCalendarPopup()
{
    // The QPointer is null if the line edit was destroyed first, and then nothing is touched.
    if (!m_LineEdit)
        return;
    m_LineEdit->setFocusProxy(nullptr);
    m_LineEdit->setFocus();
}

void FCalendarPopup::placeAndShow()
{
    resize(sizeHint());
    QPoint position;
    if (m_LineEdit) {
        // The pop-up starts just under the line edit's bottom-left corner, in global coordinates.
        position = m_LineEdit->mapToGlobal(QPoint(0, m_LineEdit->height()));
        const QScreen* screen = m_LineEdit->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        if (available.isValid()) {
            // With too little room below, the pop-up ends at the line edit's top edge instead.
            // With too little room on the right, it moves left, but not past the screen's left
            // edge.
            if (position.y() + height() > available.bottom())
                position.setY(m_LineEdit->mapToGlobal(QPoint(0, 0)).y() - height());
            if (position.x() + width() > available.right())
                position.setX(qMax(available.left(), available.right() - width()));
        }
    }
    move(position);
    show();
    // The grid takes focus so the arrow keys move the day at once.
    m_Calendar->daysGrid()->setFocus();
}

void FCalendarPopup::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    // Escape puts back the text from when the pop-up opened, undoing the dates the calendar wrote
    // while browsing.
    if (key == Qt::Key_Escape) {
        if (m_LineEdit)
            m_LineEdit->setText(m_InitialText);
        close();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || (alt && (key == Qt::Key_Up || key == Qt::Key_Down))) {
        close();
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Plain Up and Down reaching the frame are ignored instead of being handled by QFrame.
        event->ignore();
    } else {
        QFrame::keyPressEvent(event);
    }
}
