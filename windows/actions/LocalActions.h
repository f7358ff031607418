#pragma once
// The actions that the client performs itself: copy, cut and paste in the
// focused field, field and row navigation, and interrupting the ZRE. Each
// Dialog gets its own eleven, the application root one "interrupt"; they are
// ordinary action nodes, so buttons, menus and keys name them like any other.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "core/tree/ActionNode.h"
#include "core/tree/ViewServices.h"

class LocalActionNode;

class LocalActions : public ViewServices
{
public:
    explicit LocalActions(View* view);
    ~LocalActions() override;

    // The local actions of a View, or null when the window layer is not installed.
    static LocalActions* of(View* view);

    void createDialogActions(Node* dialog);
    // The root makes its "interrupt" when it is built.
    void createInterruptAction(Node* root);
    LocalActionNode* createAction(Node* parent, const QString& name, const QString& keyName);
    void removeAction(LocalActionNode* action);
    // Whether the view names one of the local actions.
    static bool isLocalAction(const Node* view);
    // The most recently created local action of that name: the innermost dialog's.
    LocalActionNode* latest(const QString& name) const;

    void updateEditActions(Node* focused, bool hasSelection) override;
    void addLocalActionView(Node* view) override;
    void removeLocalActionView(Node* view) override;
    void updateLocalActionStates() override;

private:
    void setEditActive(const QString& name, bool active);

    View* m_View;
    int m_NextId = 1000;
    QMap<QString, QList<LocalActionNode*>> m_Actions;
    QList<Node*> m_ActionViews;
    QSet<const Node*> m_ListedViews;
};

class LocalActionNode : public ActionNode
{
    Q_OBJECT
public:
    LocalActionNode(Node* parent, const AttributeMap& attributes, View* view, LocalActions* owner);
    ~LocalActionNode() override;

    int kind() const override;
    void createWidget() override;
    void createButton() override {}
    void removeButton() override {}
    // Takes its "active" from the focused node, the clipboard and the dialog type.
    void updateActive();
    QString defaultAccelerator() const { return m_DefaultAccelerator; }

public Q_SLOTS:
    void perform(const QString& name) override;

private:
    void updateEndRowActive(const QString& plain, const QString& inArray);
    void doRowAction(bool pages);

    LocalActions* m_Owner;
    QString m_DefaultAccelerator;
};

// Whether the focused node's field has selected text.
bool focusedFieldHasSelection(View* view);
// Whether the clipboard may hold text that the focused node can take (without reading it).
bool canPasteInto(const Node* focused);
