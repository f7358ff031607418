#pragma once
// The field widget of the RadioGroup decoration: one radio button per Item.
// The value is the checked Item's "name"; in a query ("Construct") several
// buttons may be checked and the value joins their names with "|".

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QRadioButton>

#include "fields/base/FWidget.h"
#include "fields/choice/TypeAhead.h"

class FRadioGroup;
class QButtonGroup;

// The frame that holds the buttons in one row or one column.
class FButtonGroup : public QFrame
{
    Q_OBJECT
public:
    FButtonGroup(QWidget* parent, const QString& name, FRadioGroup* owner, Qt::Orientation orientation);
    QButtonGroup* buttons() const { return m_Buttons; }

public Q_SLOTS:
    // Once shown, the group keeps its width.
    void slotSetFixedWidth();

protected:
    void showEvent(QShowEvent* event) override;

private:
    FRadioGroup* m_Owner;
    QButtonGroup* m_Buttons;
};

class FRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    FRadioButton(const QString& text, QWidget* parent, const QString& name, FRadioGroup* owner);
    QSize sizeHint() const override;

private:
    FRadioGroup* m_Owner;
    bool m_Fixed;
};

class FRadioGroup : public FWidget
{
    Q_OBJECT
public:
    FRadioGroup(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRadioGroup() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    void sendValue() override;
    void itemAdded(Node* item) override;
    void itemRemoved(Node* item) override;
    void itemChanged(Node* item, const QString& name, const QString& value) override;
    void clearFocus() override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void resetValue() override;

    // The value with toggled counted as toggled (null: the value as the buttons show it).
    QString valueAfterToggle(const FRadioButton* toggled) const;
    FRadioButton* button(const QString& name) const { return m_ButtonByName.value(name); }
    const QList<FRadioButton*>& buttons() const { return m_Buttons; }
    bool isExclusive() const;

private Q_SLOTS:
    void stateChanged();
    void resetFalse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FButtonGroup* group() const;
    Node* owner() const;
    bool notNull() const;
    bool isConstruct() const;
    FRadioButton* checkedButton() const;
    FRadioButton* focusedButton() const;
    void focusChosenButton();
    void applyPending(bool notify);
    void setChecked(FRadioButton* button, bool checked);
    void uncheckAll();
    bool mousePress(QObject* watched, QMouseEvent* event);
    void mouseRelease(QObject* watched);
    bool keyPress(QObject* watched, QKeyEvent* event);
    void moveFocus(int step);

    QMap<QString, FRadioButton*> m_ButtonByName;
    QList<FRadioButton*> m_Buttons;
    QPointer<FRadioButton> m_Pressed;
    bool m_InSyntheticKey = false;
    bool m_ApplyingChange = false;
    bool m_ClearOnRelease = false;
    QString m_PendingValue;
    bool m_HasPending = false;
    TypeAhead m_TypeAhead;
};
