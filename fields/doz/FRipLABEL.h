#pragma once
// The Doz label: the field's "value" as plain text, left or right aligned.

#include "fields/base/FWidget.h"

class QLabel;

class FRipLABEL : public FWidget
{
public:
    FRipLABEL(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipLABEL() override;

    void attributeChanged(const QString& name, const QString& value) override;

    QLabel* label() const { return m_Label; }

private:
    QLabel* m_Label = nullptr;
};
