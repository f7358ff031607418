#pragma once
// The frame in which a window shows the buttons of its active Dialog (the
// action panel) or of its active ring Menu: a fixed tool bar holding every
// button at the top or bottom, or a dock at the left or right with a titled
// column of buttons that pages with previous and next buttons when the
// column does not fit the window's height.

#include <QDockWidget>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "core/tree/ActionNode.h"
#include "windows/actions/ActionPanel.h"

class FGridLayout;
class FGroupBox;
class FMainWindow;
class QContextMenuEvent;
class QToolBar;
class QToolButton;
class View;

// The dock of a left or right frame: a press first serves the debug viewers.
class ActionFrameDock : public QDockWidget
{
    Q_OBJECT
public:
    ActionFrameDock(QWidget* parent, const QString& name, View* view);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    View* m_View;
};

class ActionFrame : public QObject, public ActionPanel
{
    Q_OBJECT
public:
    ActionFrame(View* view, FMainWindow* window, Qt::ToolBarArea position, const QString& buttonSizeWord,
                bool textHidden);
    ~ActionFrame() override;

    // ActionPanel
    void setOwner(Node* owner, const QString& title) override;
    void releaseOwner(Node* owner) override;
    void clearButtons() override;
    void addButton(ActionNode* action) override;
    void removeButton(ActionNode* action) override;
    void setButtonSpace(int pixels) override;
    void setMinimumButtonWidth(int pixels) override;
    QWidget* buttonParent() const override;
    bool isTextHidden() const override { return m_TextHidden; }

    // The owner while it lives: an owner that went without releasing the frame is none.
    Node* owner() const;
    // The group's title (dock variant).
    void setTitle(const QString& title);
    Node* currentAction() const;
    void setCurrentAction(ActionNode* action) { m_CurrentAction = action; }
    // Brings the page that holds the action's button into view and, unless
    // it is current already (or when forced), makes it current and focuses it.
    void showPage(ActionNode* action, bool force);
    void focusCurrent();
    // The keys of a menu button: always used.
    bool focusPrevious(ActionNode* action);
    bool focusNext(ActionNode* action);
    void updateBackground();
    void setTopMargin(int pixels);
    void setBottomMargin(int pixels);
    void setLeftMargin(int pixels);
    void setRightMargin(int pixels);

    QWidget* container() const { return m_Container; }
    Qt::ToolBarArea position() const { return m_Position; }
    bool isDocked() const { return !m_ButtonBox.isNull(); }
    int firstShown() const { return m_FirstShown; }
    int shownCount() const { return m_ShownCount; }
    const QList<ActionNode*>& buttons() const { return m_Buttons; }
    bool isPagingShown() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void goPrevious();
    void goNext();
    void handleResize();
    void enableText();

private Q_SLOTS:
    void stopMinSizeTimer();
    // An action whose button is listed went away.
    void forgetAction(QObject* action);
    void setMinSize();

private:
    void buildToolBar(FMainWindow* window, const QString& prefix);
    void buildDock(FMainWindow* window, const QString& prefix, const QString& buttonSizeWord);
    QToolButton* makePagingButton(const QString& name, bool up);
    bool isMenuOwner() const;
    // The next active action from index on, stepping by step with wrap-around; -1 when none is active.
    int activeFrom(int index, int step) const;
    void computePage();
    void showPageButtons();
    void raiseInnerWidth(const QWidget* button);
    void execContextMenu(QWidget* watched, QContextMenuEvent* event);
    QWidget* buttonOf(const ActionNode* action) const;

    QPointer<QWidget> m_Container;
    FGroupBox* m_Group = nullptr;
    QWidget* m_InnerWidget = nullptr;
    QPointer<QWidget> m_ButtonBox;
    QToolButton* m_PreviousButton = nullptr;
    QToolButton* m_NextButton = nullptr;
    View* m_View;
    QTimer m_ResizeTimer;
    QTimer m_MinSizeTimer;
    Node* m_Owner = nullptr;
    int m_OwnerId = 0;
    QPointer<ActionNode> m_CurrentAction;
    int m_FirstShown = 0;
    int m_ShownCount = 0;
    bool m_TextHidden;
    QWidget* m_PagingGroup = nullptr;
    QWidget* m_FrameWidget = nullptr;
    QList<ActionNode*> m_Buttons;
    Qt::ToolBarArea m_Position;
    FGridLayout* m_FrameGrid = nullptr;
    QPointer<QWidget> m_DockArea;
    int m_GroupHeight = 0;
};

// The ring-menu frame of the window that is, or holds, the node; null when it has none.
ActionFrame* ringMenuOf(const Node* node);
