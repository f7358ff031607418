#pragma once
// The tool bars that the ZRE describes: a ToolBar of items (buttons that
// trigger actions) and separators. The nodes build no widgets of their own:
// a ToolBar keeps one FToolBar per window that shows it (a global one shows
// in every registered window), and each item one button per window.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "windows/main/DockToolBar.h"

class FMainWindow;

class FToolBar : public DockToolBar
{
    Q_OBJECT
public:
    FToolBar(FMainWindow* window, const QString& name, bool showText);
    ~FToolBar() override;

    // Adds a separator named "ToolBarSeparator_" and its number; returns the name.
    QString addSeparator();
    bool showsText() const { return m_ShowText; }
    void setShowText(bool show) { m_ShowText = show; }

private:
    int m_SeparatorCount = 0;
    bool m_ShowText;
};

class ToolBar : public QObject, public Node, public WindowDecorationRole
{
    Q_OBJECT
public:
    ToolBar(Node* parent, const AttributeMap& attributes, View* view);
    ~ToolBar() override;

    using Node::children;
    using Node::parent;

    void createIn(Node* window);
    void removeFrom(Node* window);
    FToolBar* toolBarIn(Node* window) const { return m_ToolBars.value(window); }
    bool textsHidden() const;

    void placeChild(Node* child) override;
    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void hide() override;
    void createWidget() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void applyFontAndBackground() override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    QObject* object() override { return this; }

    // WindowDecorationRole
    void addToWindow(Node* window) override { createIn(window); }
    void removeFromWindow(Node* window) override { removeFrom(window); }

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void enableText();

private:
    bool isGlobal() const;
    void showChildIn(Node* child, Node* window, FToolBar* bar);
    void execContextMenu(FToolBar* bar, QContextMenuEvent* event);

    QMap<Node*, QPointer<FToolBar>> m_ToolBars;
    Node* m_ContextWindow = nullptr;
};

class ToolBarItem : public QObject, public Node
{
    Q_OBJECT
public:
    ToolBarItem(Node* parent, const AttributeMap& attributes, View* view);
    ~ToolBarItem() override;

    using Node::parent;

    void createIn(Node* window, FToolBar* bar);
    void removeFrom(Node* window);
    QToolButton* buttonIn(Node* window) const { return m_Buttons.value(window); }
    // Switches the button of the window between text and picture only.
    void toggleText(Node* window);

    int kind() const override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void createWidget() override;
    QObject* object() override { return this; }

public Q_SLOTS:
    void clicked();

private:
    void setUsesText(QToolButton* button, bool uses);

    QMap<Node*, QPointer<QToolButton>> m_Buttons;
    // The items by which the bars show the buttons.
    QMap<Node*, QPointer<QAction>> m_Placed;
};

class ToolBarSeparatorNode : public Node
{
public:
    ToolBarSeparatorNode(Node* parent, const AttributeMap& attributes, View* view);
    ~ToolBarSeparatorNode() override;

    void addTo(const QString& name, FToolBar* bar);
    void drop(FToolBar* bar);

    int kind() const override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;

private:
    QString m_SeparatorName;
    QList<QPointer<FToolBar>> m_ToolBars;
};
