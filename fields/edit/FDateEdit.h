#pragma once
// The field widget of the DateEdit decoration: an edit line with a calendar
// button. The user types the date, or picks it in the calendar pop-up, which
// writes the chosen date into the line in the field's format.

#include <QPointer>

#include "fields/edit/DateFormat.h"
#include "fields/edit/FCalendar.h"
#include "fields/edit/FEditWithButton.h"
#include "fields/edit/FToolButton.h"

class FDateEdit : public FEditWithButton
{
    Q_OBJECT
public:
    FDateEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FDateEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    int preferredWidth() const override;
    int widthHint() const override;

    // The formats of this field, with today's date for the two-digit years.
    DateFormat dateFormat() const;
    FDateEditToolButton* button() const { return static_cast<FDateEditToolButton*>(toolButton()); }
    FCalendarPopup* popup() const { return m_Popup; }
    bool isCalendarOpen() const { return m_CalendarOpen; }

protected:
    // Opens the calendar.
    void pressButton() override;
    // The field is also the one the user has just entered.
    void askForFocus() override;

private Q_SLOTS:
    void calendarDestroyed();
    void closePopup();

private:
    QPointer<FCalendarPopup> m_Popup;
    bool m_CalendarOpen = false;
};
