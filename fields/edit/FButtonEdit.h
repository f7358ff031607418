#pragma once
// The field widget of the ButtonEdit decoration: an edit line with a small
// button at its right end that triggers the decoration's action.

#include <QFrame>

#include "fields/base/FWidget.h"

class FButtonEdit;
class FButtonEditToolButton;

// The frame that holds the line edit and the button side by side.
class FButtonEditContainer : public QFrame
{
    Q_OBJECT
public:
    FButtonEditContainer(QWidget* parent, FButtonEdit* owner);
    FButtonEdit* owner() const { return m_Owner; }

private:
    FButtonEdit* m_Owner;
};

class FButtonEdit : public FWidget
{
    Q_OBJECT
public:
    FButtonEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FButtonEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    bool canPaste() const override;
    int extraWidth() const override;
    void setHighlighted(bool on) override;
    int preferredWidth() const override;

    FButtonEditToolButton* button() const { return m_Button; }

public Q_SLOTS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A press that waited for the focus fires once the field is current.
    void fireWaitingPress();
    void triggerAction();

    FButtonEditToolButton* m_Button = nullptr;
};
