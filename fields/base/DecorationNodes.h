#pragma once
// The node class of each decoration tag, and the nodes that live beside
// decorations: the ValueList of rows, the Items of choice lists and HLine.

#include <memory>

#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"

class CheckBoxNode : public Decoration
{
public:
    CheckBoxNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class EditNode : public Decoration
{
public:
    EditNode(Node* parent, const AttributeMap& attributes, View* view);
};

class ButtonEditNode : public Decoration
{
public:
    ButtonEditNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
    // The button triggers the action that "action" names when the widgets were built.
    void createWidget() override;
};

class DateEditNode : public Decoration
{
public:
    DateEditNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class ComboBoxNode : public Decoration
{
public:
    ComboBoxNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
    // The text of the Item that the value names; a value that names none shows only in a query.
    QString displayText(const QString& value) const override;
};

class RadioGroupNode : public Decoration
{
public:
    RadioGroupNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

// A Label is the decoration of a field, or stands alone in a form with a widget of its own.
class LabelNode : public Decoration
{
public:
    LabelNode(Node* parent, const AttributeMap& attributes, View* view);
    ~LabelNode() override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void applyFontAndBackground() override;
    void applyFont(QWidget* target) override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void endUpdate() override;
    FWidget* labelWidget() const { return m_Label.get(); }

private:
    // The widget of a Label that stands alone; null for the decoration of a field.
    std::unique_ptr<FWidget> m_Label;
};

class ImageNode : public Decoration
{
public:
    ImageNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class ProgressBarNode : public Decoration
{
public:
    ProgressBarNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class TextEditNode : public Decoration
{
public:
    TextEditNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class ValueListNode : public Node
{
public:
    ValueListNode(Node* parent, const AttributeMap& attributes, View* view);
    ~ValueListNode() override;
    int kind() const override;
    void createWidget() override;
    void widgetsCreated() override;

private:
    // Rows that arrive under a Matrix already built: the Matrix lays them out once they are built.
    bool m_UnderBuiltMatrix = false;
};

class ItemNode : public Node
{
public:
    ItemNode(Node* parent, const AttributeMap& attributes, View* view);
    ~ItemNode() override;
    int kind() const override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;

private:
    // The element that shows the choice list (FormField, Matrix or TableColumn), or null.
    Node* owner() const;
    // The owner's widget existed when the item arrived: the widget is told of it.
    bool m_AddedAfterBuild = false;
};

class HLineNode : public Node
{
public:
    HLineNode(Node* parent, const AttributeMap& attributes, View* view);
    int kind() const override;
    void createWidget() override;
};
