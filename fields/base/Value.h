#pragma once
// Value: one visible row of a column of values (Matrix or table column).

#include <QPointer>

#include "fields/base/FormElement.h"

class ValueContainerNode;

class Value : public FormElement
{
public:
    Value(Node* parent, const AttributeMap& attributes, View* view);
    ~Value() override;

    int posY() const override;
    int posX() const override;
    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    QString widgetName() const override;
    void createWidget() override;
    bool isHidden() const override;
    QString styleAttribute(const QString& name) const override;
    void applyFontAndBackground() override;

    void userEntered(int cursor) override;
    Node* listOwner() override;
    bool isTableCell() const override { return m_TableCell; }
    bool isCurrent() const override;
    QString fieldFontPitch() const override;

    ValueContainerNode* container() const { return m_Container; }
    int row() const { return m_Row; }
    // The editor a table opened on this cell: the Value owns it and drops it when the table lets
    // its widget go.
    void setCellEditor(FWidget* editor);
    void deleteCellEditor();
    FWidget* cellEditor() const override { return m_CellEditor.get(); }
    // The widget the row is edited in: the table's editor while one is open on the cell, else the row's
    // own widget; null without either.
    QWidget* editorWidget() const;
    // The table cell that shows the row is painted again.
    void repaintCell();

private:
    // A "columnCount" of 0, below 0 or not a number lays the rows out in one column.
    int columnCount() const;
    // The Matrix or Table that owns the rows; null without a container.
    Node* rowsOwner() const;

    ValueContainerNode* m_Container = nullptr;
    int m_Row = 0;
    bool m_TableCell = false;
    std::unique_ptr<FWidget> m_CellEditor;
    QPointer<QObject> m_EditorWatch;
};
