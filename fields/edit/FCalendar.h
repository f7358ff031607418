#pragma once
// The month view of a date field's calendar pop-up: month and year on top,
// the day names, and six weeks of seven days from Sunday. Every change of the
// date is written into the field's line edit at once, in the field's format.

#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QTimer>

#include "fields/edit/DateFormat.h"

class FDateEdit;
class FLineEdit;
class FToolButton;
class QComboBox;
class QLabel;
class QSpinBox;

class FCalendar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int firstYear = 1753;
    static constexpr int lastYear = 8000;
    static constexpr int cellCount = 42;

    FCalendar(QWidget* parent, FLineEdit* lineEdit, const DateFormat& format);

    // The years the calendar shows run from firstYear to lastYear.
    static bool isShowable(const QDate& date);
    QDate date() const { return m_Date; }
    void setDate(const QDate& date);
    QLabel* dayLabel(int cell) const { return m_DayLabels.value(cell); }
    QLabel* currentLabel() const { return m_CurrentLabel; }
    QWidget* daysGrid() const { return m_DaysGrid; }
    QComboBox* monthCombo() const { return m_MonthCombo; }
    QSpinBox* yearSpin() const { return m_YearSpin; }

Q_SIGNALS:
    // A day was double-clicked: the pop-up closes.
    void dayChosen();

private Q_SLOTS:
    void changeDate();
    void changeYear(int year);
    void changeMonth(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildDayNames();
    QWidget* buildDaysGrid();
    void updateDays();
    bool gridKey(QKeyEvent* event);
    bool monthKey(QKeyEvent* event);
    void setGridFocusLook(bool focused);
    int firstCell() const;

    QList<QLabel*> m_DayLabels;
    QWidget* m_DaysGrid = nullptr;
    QDate m_Date;
    QComboBox* m_MonthCombo = nullptr;
    QSpinBox* m_YearSpin = nullptr;
    QLabel* m_CurrentLabel = nullptr;
    FToolButton* m_NextButton = nullptr;
    FToolButton* m_PreviousButton = nullptr;
    int m_MonthStep = 0;
    QTimer m_RepeatTimer;
    QPointer<FLineEdit> m_LineEdit;
    QColor m_Highlight;
    QString m_Format;
};

// The pop-up window that holds the calendar below (or above) the date field.
class FCalendarPopup : public QFrame
{
    Q_OBJECT
public:
    FCalendarPopup(FDateEdit* dateEdit, const QString& name, const DateFormat& format);
    ~FCalendarPopup() override;

    FCalendar* calendar() const { return m_Calendar; }
    // Below the line edit, above it when there is no room below, always on the screen.
    void placeAndShow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<FLineEdit> m_LineEdit;
    QString m_InitialText;
    FCalendar* m_Calendar = nullptr;
};
