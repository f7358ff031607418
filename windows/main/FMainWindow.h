#pragma once
// The widget of every top-level window, MDI child and menu window of an
// application: Qt's main window with its owning node and View, its own menu
// bar, the application's tool bars and a flashing task-bar entry.

#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "core/tree/NodeRoles.h"

class FMainWindow;
class QMenu;
class QToolBar;

// A menu bar that never grows to wrap its items.
class FMenuBar : public QMenuBar
{
public:
    explicit FMenuBar(FMainWindow* window);
    int heightForWidth(int width) const override;
};

class FMainWindow : public QMainWindow, public MainWindowRole
{
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
    Q_PROPERTY(QString mdiType READ mdiType)

public:
    FMainWindow(QWidget* parent, const QString& name, const Node* owner, View* view, Qt::WindowFlags flags);
    ~FMainWindow() override;

    View* getView() const { return m_View; }
    bool hasMenuBar() const { return m_Flags & HasMenuBar; }
    bool hasStatusBar() const { return m_Flags & HasStatusBar; }
    bool mustMaximize() const { return m_Flags & MustMaximize; }
    void setMaximized(bool maximized);

    // MainWindowRole
    bool mustBeMaximized() const override { return mustMaximize(); }
    Node* ownerNode() const override { return const_cast<Node*>(m_Owner); }

    QStatusBar* statusBar();
    QMenuBar* menuBar();
    void addToolBar(QToolBar* toolBar);
    void removeToolBar(QToolBar* toolBar);
    // Docks the tool bar in the area before every bar docked there earlier: on a new line of
    // its own in front of theirs (newLine), or first in the area's line.
    void dockFirst(Qt::ToolBarArea area, QToolBar* toolBar, bool newLine);
    void applyBackgroundToToolBars();
    // The room that the dock areas take beside the central widget: the widths of the left and right
    // areas, the heights of the top and bottom ones.
    QSize dockAreasRoom() const;
    void startFlash();
    // The pop-up of the View's actions, followed by the window's own entries ("HardCopy" and, for an
    // administrator, "ChooseFont") when it has a system menu: at 10,10 of the window for a keyboard
    // request, else at the mouse.
    void execActionPopup(QContextMenuEvent* event);

    QString imageName() const { return m_ImageName; }
    virtual void setImageName(const QString& name);
    QString mdiType() const;

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

public Q_SLOTS:
    // Tool bars take the window's picture or styled colours where they show the window's own.
    void updateDockArea() { updateDockArea(nullptr); }
    void updateDockArea(QToolBar* toolBar);
    void setCaption(const QString& caption) { setWindowTitle(caption); }

protected:
    bool event(QEvent* event) override;
    // Tab and Shift+Tab belong to the action registry ("nextfield", "prevfield"), which asks the ZRE:
    // Qt's own focus chain never moves the keyboard from one field to another.
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private Q_SLOTS:
    // Every dock area keeps the room of its tallest dock window, also while that one is hidden.
    void dockWindowDocked();
    void flash();

private:
    enum Flag { HasMenuBar = 1, MustMaximize = 2, HasStatusBar = 4 };

    // A top-level window's own system menu, or an MDI child's frame's.
    bool hasSystemMenu() const;
    // The entries that a system menu has elsewhere. They take no key: the keys of the application's
    // windows belong to its action registry.
    void addSystemEntries(QMenu* menu);
    void applyWindowLookTo(QToolBar* toolBar);

    QString m_ImageName;
    const Node* m_Owner;
    View* m_View;
    int m_Flags = 0;
    QList<QToolBar*> m_ToolBars;
    // The tool bars docked by dockFirst, the latest first.
    QList<QPointer<QToolBar>> m_DockOrder;
    QTimer m_FlashTimer;
    FMenuBar* m_MenuBar = nullptr;
};
