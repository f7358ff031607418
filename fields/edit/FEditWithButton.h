#pragma once
// The field widgets that are an edit line with a button at its right end (the
// button edit and the date edit): the sunken frame that holds the two, Alt+Up
// and Alt+Down in the line as a press, and a press on a field that is not
// current, which waits until the ZRE has moved the focus there.

#include <QFrame>

#include "fields/base/FWidget.h"

class FEditWithButton;
class FToolButton;

// The frame that holds the line edit and the button side by side, named like the field.
class FEditWithButtonFrame : public QFrame
{
    Q_OBJECT
public:
    FEditWithButtonFrame(QWidget* parent, FEditWithButton* owner);
    FEditWithButton* owner() const { return m_Owner; }

private:
    FEditWithButton* m_Owner;
};

class FEditWithButton : public FWidget
{
    Q_OBJECT
public:
    void takeFocus() override;
    void takeFocusInPlace() override;
    // The frame around line edit and button.
    int extraWidth() const override;

public Q_SLOTS:
    void clicked();

protected:
    FEditWithButton(View* view, FormElement* element, Decoration* decoration);

    // Puts a new line edit and the button (a child of the frame) into the frame; frame and line edit
    // become the field's widgets.
    void layOut(FEditWithButtonFrame* frame, FToolButton* button);
    FToolButton* toolButton() const { return m_Button; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What a press does once the field is current.
    virtual void pressButton() = 0;
    // A press on a field that is not current asks the ZRE to move the focus there first.
    virtual void askForFocus();
    // The press that waited for the focus acts now that the field has it.
    void fireWaitingPress();

private:
    FToolButton* m_Button = nullptr;
};
