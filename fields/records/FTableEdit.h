#pragma once
// The field widget of a row's Value in a column drawn by the table itself:
// it keeps the cell's shown text and alignment in step with the Value, and
// the table paints them. It has no widget of its own.

#include <memory>

#include "fields/base/FWidget.h"
#include "fields/records/FTableItem.h"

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
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;
    FTableItem* tableItem() const override { return m_Item.get(); }

private:
    Value* m_Value;
    FTable* m_Table;
    std::unique_ptr<FTableItem> m_Item;
};
