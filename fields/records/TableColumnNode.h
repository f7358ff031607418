#pragma once
// One column of a Table: a value container whose Values are the column's
// visible rows, shown in an FTable column of the table. It restores and
// saves the user's width, place and visibility of the column.

#include "fields/base/ValueContainerNode.h"

class Table;

class TableColumnNode : public ValueContainerNode
{
public:
    TableColumnNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TableColumnNode() override;

    void placeChild(Node* child) override;
    void syncCursor() override {}
    int kind() const override;
    void copy() override {}
    void cut() override {}
    void paste() override {}
    bool canPaste() const override { return false; }
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void hide() override;
    void clearFocus() override {}
    void createWidget() override;
    void endUpdate() override;
    bool isHidden() const override { return m_Hidden; }
    void widgetsCreated() override {}

    FWidget* createValueWidget(Value* value) override;
    void valueEntered(Value* value, int cursor) override;
    int rowHeight() const override;
    void repaintCell(const Value* value) override;
    void releaseCellWidgets(Value* value) override;

    void setColumnIndex(int index) { m_ColumnIndex = index; }
    int columnIndex() const { return m_ColumnIndex; }
    int displayPosition() const;
    // The FTable column that shows this column.
    int tableColumn() const { return displayPosition() + 1; }
    int initialTabIndex() const { return m_InitialTabIndex; }
    int wantedColumn() const { return m_WantedColumn; }
    void setWantedColumn(int column) { m_WantedColumn = column; }
    // The width the user gave the column, else the width of its decoration's characters.
    int pixelWidth() const;
    void setUserPixelWidth(int width);
    void updateTabIndex();
    void saveSettings() const;
    void resetToDefault();
    // The header section of the column can be sized exactly when neither the column nor the table forbids it.
    void applySizing();

private:
    Table* table() const;
    void restoreSettings();
    void queueHidden(const QString& value);

    int m_ColumnIndex = -1;
    bool m_LabelChanged = false;
    int m_DefaultPixelWidth = -1;
    int m_UserPixelWidth = -1;
    int m_WantedColumn = -1;
    bool m_Hidden = false;
    int m_InitialHidden = 0;
    int m_InitialTabIndex = 0;
    bool m_SizingDirty = false;
    bool m_SettingsAllowed = false;
};
