#pragma once
// The field widget of the Edit decoration: one FLineEdit.

#include "fields/base/FWidget.h"

class FEdit : public FWidget
{
    Q_OBJECT
public:
    FEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    int extraWidth() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_DebugClicked = false;
};
