#pragma once
// Folder (also "PageControl"): a tab widget inside a form whose pages are
// Page nodes. Choosing a tab performs the page's action or moves the focus
// into the page; a folder with no tab left hides itself.

#include <QHash>
#include <QList>
#include <QObject>
#include <QTabWidget>

#include "core/tree/Node.h"

class PageNode;
class QTabBar;

// The tab widget of a folder: it never takes the keyboard focus itself.
class FFolderTabWidget : public QTabWidget
{
public:
    FFolderTabWidget(QWidget* parent, const QString& name);
};

class Folder : public QObject, public Node
{
    Q_OBJECT
public:
    using Node::children;
    using Node::parent;

    Folder(Node* parent, const AttributeMap& attributes, View* view);
    ~Folder() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    int width() const override;
    int height() const override;
    void placeChild(Node* child) override;
    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    QObject* object() override { return this; }

    // The user chose the tab of the page widget: its action, or the focus into the page.
    void pageSelected(QWidget* pageWidget);
    void showPage(PageNode* page);
    void hidePage(PageNode* page);
    // The active field with the lowest "tabIndex" in the page, or null.
    Node* firstField(PageNode* page) const;
    // Brings the page forward without any of the tab-change handling, nested folders included.
    void raisePage(QWidget* pageWidget);

    FFolderTabWidget* tabWidget() const { return m_TabWidget; }
    QTabBar* tabBar() const;
    bool isReady() const { return m_Ready; }

public Q_SLOTS:
    void setReady() { m_Ready = true; }
    void setCurrentChanged(int index);

private:
    static void collectFields(const Node* node, QList<Node*>& fields);
    void blockInnerTabBars();
    void restoreInnerTabBars();
    // The tab of the page widget, or -1.
    int tabOf(const QWidget* pageWidget) const;
    PageNode* pageOfWidget(const QWidget* pageWidget) const;
    void focusFirstField(PageNode* page, Node* focus);
    // The table's current cell in the column tells the ZRE that the user moves there.
    void focusTableColumn(Node* column, Node* focus);
    // The Matrix's current row tells the ZRE that the user moves there; the Matrix takes the focus once
    // that row is its current one.
    void focusMatrix(Node* matrix, Node* focus);
    bool isInCurrentWindow() const;
    bool filterMousePress(QObject* watched, QMouseEvent* event);

    FFolderTabWidget* m_TabWidget = nullptr;
    // Tab changes count only from 50 ms after the folder was first shown.
    bool m_Ready = false;
    // Off while the folder changes its tabs itself (a page removed, brought forward or changed by the ZRE).
    bool m_HandleChanges = true;
    QList<Folder*> m_InnerFolders;
    // The tab-change handling of each inner folder while it is switched off for a page brought forward.
    QHash<Folder*, bool> m_SavedHandleChanges;
    Folder* m_OuterFolder = nullptr;
};
