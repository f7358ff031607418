#pragma once
// A tree of the start menu's groups and commands: the pop tree in its own
// window, or a tree docked in a window. It opens at the size the user left
// it at and keeps that size and its column's width when it goes.

#include <QPointer>
#include <QSize>
#include <QTreeWidget>

#include "core/settings/NodeSettings.h"

class Node;
class View;

// The size a tree opens at.
struct StartMenuTreeSize
{
    QSize size;
    // 0: the column follows its content.
    int columnWidth = 0;
};

class StartMenuListView : public QTreeWidget
{
    Q_OBJECT
public:
    // The stored size under the two size keys and the column-width key, as far as
    // stored is used; else the size of sizeStyle's "startMenuSize" word.
    static StartMenuTreeSize storedSize(const NodeSettings& stored, const QString& widthKey, const QString& heightKey,
                                        const Node* sizeStyle);

    // The tree keeps its own size and column width in saveTo when it goes.
    StartMenuListView(QWidget* parent, const QString& name, const StartMenuTreeSize& size, Node* owner, View* view,
                      const NodeSettings& saveTo);
    ~StartMenuListView() override;

    QSize sizeHint() const override { return m_Hint; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Space chooses the current entry as a double click does.
    void chooseCurrent();

    QSize m_Hint;
    Node* m_Owner;
    QPointer<View> m_View;
    NodeSettings m_SaveTo;
};
