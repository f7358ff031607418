#pragma once
// The debug viewer of an application's widget tree: every object below the root's widget with its
// class and object name, the chosen object's properties, a blink of the chosen widget, the debug
// frames of a chosen box layout, and the lines for the automated test scripts on the clipboard.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "shell/viewers/Highlighting.h"

class QMenu;
namespace Ui {
class WidgetTreeView;
}
class QTreeWidget;
class QTreeWidgetItem;
class View;

class WidgetTreeView : public QMainWindow
{
    Q_OBJECT
public:
    explicit WidgetTreeView(View* owner);
    ~WidgetTreeView() override;

    // Rebuilds the tree with the selected widget's row chosen.
    void refresh(QWidget* selected);
    // Whether a blink runs, and whether it shows its marks now.
    bool isBlinking() const { return m_Highlighting.isBlinking(); }
    bool isMarked() const { return m_Highlighting.isMarked(); }

public Q_SLOTS:
    void modifyAttribute(QTreeWidgetItem* row);
    void blink();
    void rightClickMenuAttributes(QTreeWidgetItem* row, const QPoint& pos, int column);
    void rightClickMenuTree(QTreeWidgetItem* row, const QPoint& pos, int column);
    void exportCheck();
    void exportGet();
    void exportName();
    void toggleZ();
    void toggleVisible();

protected:
    bool event(QEvent* event) override;

private:
    void addRow(QTreeWidgetItem* row, QObject* object);
    QObject* currentObject() const;
    void connectMenu(QTreeWidget* list, void (WidgetTreeView::*slot)(QTreeWidgetItem*, const QPoint&, int));

    std::unique_ptr<Ui::WidgetTreeView> m_Ui;
    View* m_Owner;
    QHash<QTreeWidgetItem*, QPointer<QObject>> m_Objects;
    QTreeWidgetItem* m_CurrentRow = nullptr;
    Highlighting m_Highlighting;
    QMenu* m_TreeMenu;
    QMenu* m_AttributeMenu;
};
