#pragma once
// The Doz combo box: its choices are the parts of "include" separated by
// "|" (the field's own, or the Matrix's or table column's for a row). Only a
// choice can be shown; the user picks one with the mouse, the arrow keys or
// by typing its first letters.

#include "fields/base/FWidget.h"
#include "fields/choice/TypeAhead.h"

class QComboBox;
class QKeyEvent;
class QMouseEvent;

class FRipCOMBO : public FWidget
{
    Q_OBJECT
public:
    FRipCOMBO(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipCOMBO() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    void setHighlighted(bool on) override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;

    QComboBox* comboBox() const { return m_Combo; }
    bool isPopupOpen() const { return m_PopupOpen; }

protected Q_SLOTS:
    void closePopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The node whose "include" holds the choices: the container for a row, else the element.
    Node* includeOwner() const;
    void applyInclude(const QString& include);
    void showValue(const QString& value);
    void openPopupIfEntered();
    bool mousePress(QMouseEvent* event);
    bool keyPress(QKeyEvent* event);
    void setFocusHighlight(bool on);
    QStringList choices() const;

    QComboBox* m_Combo = nullptr;
    bool m_PopupOpen = false;
    // The list owner's dialog type is "Construct": the list offers an empty choice first.
    bool m_Construct = false;
    TypeAhead m_TypeAhead;
};
