#pragma once
// The field widget of a row's Value in a column drawn by the table itself:
// it keeps the cell's shown text and alignment in step with the Value, and
// the table paints them. It has no widget of its own.

#include "fields/base/FWidget.h"

class FTable;
class Value;

class FTableEdit : public FWidget
{
public:
    FTableEdit(View* view, Value* value, Decoration* decoration, FTable* table);
    ~FTableEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    bool canPaste() const override;
    void updateAlignment() override;

    QString text() const { return m_Text; }
    int alignment() const { return m_Alignment; }

private:
    Value* m_Value;
    FTable* m_Table;
    QString m_Text;
    int m_Alignment = Qt::AlignVCenter;
};
