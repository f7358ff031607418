#pragma once
// The common base of the Matrix and the table column: a Decoration child and
// a ValueList child with one Value per visible row.

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

class Decoration;
class FWidget;
class Value;

class ValueContainerNode : public Node, public ValueColumnRole
{
public:
    ValueContainerNode(Node* parent, const AttributeMap& attributes, View* view);
    ~ValueContainerNode() override;

    void placeChild(Node* child) override;
    QString comment() const override;
    void endUpdate() override;

    virtual FWidget* createValueWidget(Value* value) = 0;
    virtual void valueEntered(Value* value, int cursor) = 0;
    virtual int rowHeight() const = 0;
    virtual void itemChanged(Node* item, const QString& name, const QString& value);
    // The table cell of a row is painted again (a row drawn by a table widget); nothing otherwise.
    virtual void repaintCell(const Value* value);
    // A row goes: the table widget lets go of the row's cell widget and editor at once.
    virtual void releaseCellWidgets(Value* value);

    Value* valueAt(int row) const;
    // ValueColumnRole
    Node* valueNodeAt(int row) const override;
    // The decoration; a container that has none reports the fault once and falls back to check boxes.
    Decoration* decoration();
    Decoration* currentDecoration() const { return m_Decoration; }
    void forgetDecoration(const Decoration* decoration);
    void forgetValueList(const Node* valueList);
    void updateValues();
    void itemAdded(Node* item);
    void itemRemoved(Node* item);
    // The pixel width of the values: what a widget of the first row asks for, else defaultChars
    // characters (or the decoration's "gridWidth") in the decoration's font.
    int valueWidth(int defaultChars);
    // The active Dialog of the window asks for an "OnChange" event of the container: a row's change goes
    // to the ZRE at once.
    bool hasOnChange() const;
    // The row index of the next Value; rows are never renumbered.
    int takeRowNumber() { return m_ValueCounter++; }
    QList<Value*> values() const;

private:
    Node* m_ValueList = nullptr;
    Decoration* m_Decoration = nullptr;
    int m_ValueCounter = 0;
};
