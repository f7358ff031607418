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

    Value* valueAt(int row) const;
    // ValueColumnRole
    Node* valueNodeAt(int row) const override;
    // The decoration; a container that has none reports the fault once and falls back to check boxes.
    Decoration* decoration();
    Decoration* currentDecoration() const { return m_Decoration; }
    void forgetDecoration(const Decoration* decoration);
    void updateValues();
    void itemAdded(Node* item);
    void itemRemoved(Node* item);
    // Pending: valueWidth, with the Matrix and table column that size their cells by it.
    // The row index of the next Value; rows are never renumbered.
    int takeRowNumber() { return m_ValueCounter++; }
    QList<Value*> values() const;

private:
    Node* m_ValueList = nullptr;
    Decoration* m_Decoration = nullptr;
    int m_ValueCounter = 0;
};
