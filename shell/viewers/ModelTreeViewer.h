#pragma once
// The debug viewer of one connection's node tree: tags and ids on the left, the chosen node's
// attributes on the right. Choosing a node makes its widgets, cells or layout blink; the context
// menu copies the node string, toggles its visibility, the order of the debug frames and the
// debug tint of its window's labels.

#include <QMainWindow>
#include <memory>

#include "shell/viewers/Highlighting.h"

class Controller;
class Node;
class QAction;
class QMenu;
namespace Ui {
class ModelTreeViewer;
}
class QTreeWidget;
class TreeKeys;
class QTreeWidgetItem;

class ModelTreeViewer : public QMainWindow
{
    Q_OBJECT
public:
    explicit ModelTreeViewer(Controller* owner);
    ~ModelTreeViewer() override;

    // Shows the window with the node chosen; an empty idRef keeps the chosen node.
    void showNode(const QString& idRef);
    // Rebuilds the tree, keeping the node with the same IdRef chosen while it exists.
    void refresh();
    // The node is being deleted: its marks go with it, untouched.
    void forgetNode(const Node* node);
    // Whether a blink runs, and whether it shows its marks now.
    bool isBlinking() const { return m_Highlighting.isBlinking(); }
    bool isMarked() const { return m_Highlighting.isMarked(); }

public Q_SLOTS:
    void modifyAttribute(QTreeWidgetItem* row);
    void slotRightPressed(QTreeWidgetItem* row, const QPoint& pos, int column);
    void copyNodeToClipboard();
    void toggleVisible();
    void toggleZ();
    void toggleLabelDebug();
    void blink();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void addMenuAction(TreeKeys* keys, const QString& text, Qt::Key key, void (ModelTreeViewer::*slot)());
    Node* currentNode() const;
    void listAttributes(const Node* node);
    void highlight(Node* node);
    // Chooses the row of the IdRef without reacting to it; null when no row has it.
    QTreeWidgetItem* select(const QString& idRef);
    QString caption() const;

    std::unique_ptr<Ui::ModelTreeViewer> m_Ui;
    Controller* m_Owner;
    QString m_CurrentId;
    QList<QAction*> m_Actions;
    QMenu* m_Menu = nullptr;
    Highlighting m_Highlighting;
    bool m_LabelDebug = false;
    bool m_RestorePosition = true;
};
