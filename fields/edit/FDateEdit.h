#pragma once
// The field widget of the DateEdit decoration: an edit line with a calendar
// button. The user types the date, or picks it in the calendar pop-up, which
// writes the chosen date into the line in the field's format.

#include <QFrame>
#include <QPointer>

#include "fields/base/FWidget.h"
#include "fields/edit/DateFormat.h"
#include "fields/edit/FCalendar.h"

class FDateEdit;
class FDateEditToolButton;

// The frame that holds the line edit and the calendar button side by side.
class FDateEditContainer : public QFrame
{
    Q_OBJECT
public:
    FDateEditContainer(QWidget* parent, FDateEdit* owner);
    FDateEdit* owner() const { return m_Owner; }

private:
    FDateEdit* m_Owner;
};

class FDateEdit : public FWidget
{
    Q_OBJECT
public:
    FDateEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FDateEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    int extraWidth() const override;
    int preferredWidth() const override;
    int widthHint() const override;

    // The formats of this field, with today's date for the two-digit years.
    DateFormat dateFormat() const;
    FDateEditToolButton* button() const { return m_Button; }
    FCalendarPopup* popup() const { return m_Popup; }
    bool isCalendarOpen() const { return m_CalendarOpen; }

public Q_SLOTS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void calendarDestroyed();
    void closePopup();

private:
    void openCalendar();
    // A press on the button of a field that was not current opens the calendar once the focus is here.
    void openWaitingCalendar();

    FDateEditToolButton* m_Button = nullptr;
    QPointer<FCalendarPopup> m_Popup;
    bool m_CalendarOpen = false;
};
