#pragma once
// The Doz radio group: one radio button for each pair of value and label in
// "config". The value is the checked button's value; in a query
// ("Construct") several buttons may be checked and their values are joined
// with "|" in the order of "config".

#include <QList>
#include <QMap>

#include "fields/base/FWidget.h"

class QButtonGroup;
class QFrame;
class QKeyEvent;
class QMouseEvent;
class QRadioButton;

class FRipRADIO : public FWidget
{
    Q_OBJECT
public:
    FRipRADIO(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipRADIO() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    void sendValue() override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;

    // The buttons in the order of "config".
    const QList<QRadioButton*>& buttons() const { return m_Buttons; }
    QRadioButton* button(const QString& value) const { return m_ButtonByValue.value(value); }
    QButtonGroup* group() const { return m_Group; }
    // The values of the checked buttons, joined with "|" in the order of "config".
    QString checkedValues() const;

public Q_SLOTS:
    // The user chose the button of the id (its place in "config").
    void changeValue(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtons(const QString& config);
    void showValue(const QString& value);
    void setChecked(QRadioButton* button, bool checked);
    bool isConstruct() const;
    bool notNull() const;
    QRadioButton* checkedButton() const;
    void focusChosenButton();
    bool mousePress(QRadioButton* button);
    bool keyPress(QRadioButton* button, QKeyEvent* event);
    // Up and Down: the focus goes to the button before or after; outside a query it chooses it too.
    void moveFocus(QRadioButton* button, int step);

    QFrame* m_Frame = nullptr;
    // The "config" the buttons were built from.
    QString m_Config;
    QButtonGroup* m_Group = nullptr;
    bool m_UpdatingAllowed = true;
    QList<QRadioButton*> m_Buttons;
    QMap<QString, QRadioButton*> m_ButtonByValue;
    QMap<QRadioButton*, QString> m_ValueByButton;
    bool m_ResentKey = false;
};
