#pragma once
// The applications that the monkey's runtimes show: a tree of nodes as the runtime keeps it, and the orders
// that change it. The whole application has one window that holds every kind of field and widget and a
// second window; a container shows its windows and those of its child applications in one main window; a
// child has a window of a few fields there; the probe shows nothing, it only answers front calls.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

struct TreeNode
{
    QString tag;
    int id = 0;
    QMap<QString, QString> attributes;
    std::vector<TreeNode> children;

    // The node with its subtree as an append order describes it: "Tag id {attributes} {children}".
    QString description() const;
};

// A subtree taken out of the tree, with the node it hung from.
struct RemovedNode
{
    int parentId = 0;
    TreeNode node;
};

class MonkeyTree
{
public:
    enum class Kind {
        Whole,
        Container,
        Child,
        Probe,
    };
    // The name of the container that the container application registers and its children join.
    static const QString containerName;

    // The application of the kind, as first sent; `title` is the text of the application and its window.
    explicit MonkeyTree(Kind kind = Kind::Whole, const QString& title = QStringLiteral("Monkey"));

    // The command that builds the application.
    QString buildCommand() const;

    const TreeNode* find(int id) const;
    // The ids of every node but the root, in ascending order.
    QList<int> ids() const;
    // The ids of the nodes of these tags, in ascending order.
    QList<int> idsOf(const QStringList& tags) const;

    // The order that sets the attribute, applied to the tree too; empty when there is no such node.
    QString update(int id, const QString& name, const QString& value);
    // Only the tree: the attribute as the client reported it.
    void remember(int id, const QString& name, const QString& value);
    // The order that removes the node with its subtree, kept for a later append; empty for the root or an
    // unknown id.
    QString remove(int id);
    // The order that appends a node removed earlier again, under its parent, which must still be there;
    // empty when none can come back. `pick` in [0, 1) chooses among those that can.
    QString restore(double pick);
    // The order that appends the node under the parent; empty when the parent is gone.
    QString append(int parentId, TreeNode node);
    // An id no node had before.
    int newId() { return m_NextId++; }

private:
    TreeNode* findNode(int id);
    TreeNode m_Root;
    std::vector<RemovedNode> m_Removed;
    int m_NextId = 100000;
};

// The text of an attribute value inside a command.
QString quotedValue(const QString& value);
