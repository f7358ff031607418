#pragma once
// The field widget of the ButtonEdit decoration: an edit line with a small
// button at its right end that triggers the decoration's action.

#include "fields/edit/FEditWithButton.h"
#include "fields/edit/FToolButton.h"

// The button edit's frame, under a class name of its own for the debug viewers and test tools.
class FButtonEditContainer : public FEditWithButtonFrame
{
    Q_OBJECT
public:
    using FEditWithButtonFrame::FEditWithButtonFrame;
};

class FButtonEdit : public FEditWithButton
{
    Q_OBJECT
public:
    FButtonEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FButtonEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    bool canPaste() const override;
    void setHighlighted(bool on) override;
    int preferredWidth() const override;

    FButtonEditToolButton* button() const { return static_cast<FButtonEditToolButton*>(toolButton()); }

protected:
    // Triggers the decoration's action.
    void pressButton() override;
};
