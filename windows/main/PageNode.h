#pragma once
// Page: one tab of a folder, whose page holds a one-cell grid. It comes
// forward when the focus goes into it.

#include <QWidget>

#include "core/tree/Node.h"

class FGridLayout;
class Folder;
class PageNode;

// The widget of a page: a plain widget that knows its page.
class PageWidget : public QWidget
{
public:
    PageWidget(QWidget* parent, const QString& name, PageNode* page);
    PageNode* page() const { return m_Page; }

private:
    PageNode* m_Page;
};

class PageNode : public Node
{
public:
    PageNode(Node* parent, const AttributeMap& attributes, View* view);
    ~PageNode() override;

    int width() const override;
    int height() const override;
    void placeChild(Node* child) override;
    // Brings the page's tab forward, and only that: the node base walks the enclosing pages itself.
    void setFocus() override;
    int kind() const override;
    QGridLayout* gridLayout() const override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;

    // Makes this page the folder's current tab and shows its subtree.
    void showPage();
    Folder* folder() const;

private:
    FGridLayout* m_Grid = nullptr;
};
