#pragma once
// One interactive statement of the ZRE: the Dialog node with its actions,
// whose buttons live in the window's action panel, and the nodes that tell
// which of its fields ask for an "OnChange" event.

#include <QHash>

#include "core/tree/ActionNode.h"

class DialogEventNode;
class DialogInfoNode;
class FButton;
class FieldInfoNode;

// "Action" under a Dialog.
class DialogActionNode : public ActionNode
{
    Q_OBJECT
public:
    DialogActionNode(Node* parent, const AttributeMap& attributes, View* view);
    ~DialogActionNode() override;

    int kind() const override;
    void createButton() override;
    void removeButton() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;

private:
    FButton* actionButton() const;
    QString buttonSizeWord() const;
};

class DialogNode : public Node
{
public:
    DialogNode(Node* parent, const AttributeMap& attributes, View* view);
    ~DialogNode() override;

    int kind() const override;
    void createWidget() override;
    void placeChild(Node* child) override;
    void attributeChanged(const QString& name, const QString& value) override;

    // Whether the field with that id asks for an "OnChange" event.
    bool hasOnChange(int fieldId) const;
    DialogInfoNode* dialogInfo() const { return m_DialogInfo; }
    void forgetDialogInfo(const DialogInfoNode* info);

private:
    DialogInfoNode* m_DialogInfo = nullptr;
};

class DialogInfoNode : public Node
{
public:
    DialogInfoNode(Node* parent, const AttributeMap& attributes, View* view);
    ~DialogInfoNode() override;

    int kind() const override;
    void createWidget() override;
    void placeChild(Node* child) override;

    FieldInfoNode* fieldInfo(int fieldId) const { return m_FieldInfos.value(fieldId); }
    void forgetFieldInfo(const FieldInfoNode* info);

private:
    QHash<int, FieldInfoNode*> m_FieldInfos;
};

class FieldInfoNode : public Node
{
public:
    FieldInfoNode(Node* parent, const AttributeMap& attributes, View* view);
    ~FieldInfoNode() override;

    int kind() const override;
    void createWidget() override;
    void placeChild(Node* child) override;

    // The id of the field it describes ("nodeIdRef").
    int fieldId() const;
    DialogEventNode* onChange() const { return m_OnChange; }
    void forgetEvent(const DialogEventNode* event);

private:
    DialogEventNode* m_OnChange = nullptr;
};

class DialogEventNode : public Node
{
public:
    DialogEventNode(Node* parent, const AttributeMap& attributes, View* view);
    ~DialogEventNode() override;

    int kind() const override;
    void createWidget() override;
};
