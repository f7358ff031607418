#pragma once
// The roles in which the View and the event queue meet node classes of the
// window and field layers. A node class takes a role by deriving from it;
// the core finds it with nodeRole and knows no concrete class.

#include <QString>

class Node;
class QAbstractButton;
class QRect;
class QWidget;
class View;

// The role that a node (or a widget of the window layer) takes, or null when it takes none.
template <class Role, class Object>
Role* nodeRole(Object* object)
{
    return object ? dynamic_cast<Role*>(object) : nullptr;
}

// The status bar of a main window.
class StatusBarRole
{
public:
    virtual ~StatusBarRole();
    virtual void setComment(const QString& text) = 0;
    // The Message node's text and look; null clears the panel.
    virtual void setMessage(Node* message) = 0;
    virtual void setError(Node* message) = 0;
    // "OVR" is greyed out while insert mode is on.
    virtual void setOverwriteMode(bool insertMode) = 0;
};

// A Message node, attached to the Window whose status bar shows it.
class MessageRole
{
public:
    virtual ~MessageRole();
    virtual void setWindow(Node* window) = 0;
};

// A top-level main window widget.
class MainWindowRole
{
public:
    virtual ~MainWindowRole();
    virtual bool mustBeMaximized() const = 0;
    virtual Node* ownerNode() const = 0;
};

// What an application is to the MDI containers, by its root's "type".
enum class UiType {
    // Hosts the windows of child applications in its workspace.
    Container = 0,
    // Shows its windows in a container's workspace.
    Child = 1,
    // Shows its windows on its own.
    Normal = 2,
};

// The application root (UserInterface).
class RootRole
{
public:
    virtual ~RootRole();
    virtual UiType uiType() const = 0;
    virtual View* containerView() const = 0;
    virtual void scheduleEnsureVisible() = 0;
    virtual void attachStartMenu() = 0;
    virtual void detachStartMenu() = 0;
    // The connection went while the tree stays: the root gives up what it registered under names.
    virtual void withdraw() = 0;
};

// A Window node.
class WindowRole
{
public:
    virtual ~WindowRole();
    virtual StatusBarRole* statusBar() const = 0;
    virtual bool isBeingDestroyed() const = 0;
    virtual bool isExplicitlyHidden() const = 0;
    virtual void setInsertMode(bool insert) = 0;
    // The ring menu and action panel lay out their buttons again.
    virtual void relayoutActionFrames() = 0;
    virtual QString startMenuAccelerator() const = 0;
    virtual void attachStartMenu() = 0;
    virtual void detachStartMenu() = 0;
    // Content that may grow (a table, a stretching text edit or image) makes a window with
    // "sizable" "auto" resizable; a form clears it, so its window is sized by the form.
    virtual void setStretchable(bool stretchable) = 0;
};

// Content that may grow (a table, a stretching text edit or image) marks its enclosing Window.
void markWindowStretchable(const Node* content);

// The start menu.
class StartMenuRole
{
public:
    virtual ~StartMenuRole();
    virtual bool hasFocus() const = 0;
    virtual void activate() = 0;
    virtual void addWindow(Node* window) = 0;
    // The window goes: the start menu leaves it and forgets it.
    virtual void removeWindow(Node* window) = 0;
    virtual void showAsMenu(Node* window) = 0;
    virtual void showAsTree(Node* window) = 0;
    virtual void hideFrom(Node* window, const QString& position) = 0;
};

// A form, which keeps its focused node in view.
class FormRole
{
public:
    virtual ~FormRole();
    virtual void ensureVisible(Node* node) = 0;
};

// A field whose widget has an inner edit widget.
class FieldRole
{
public:
    virtual ~FieldRole();
    virtual QWidget* editWidget() const = 0;
    // The user moved into the field; cursor is the character position (0 without one).
    virtual void userEntered(int cursor) = 0;
};

// The widget wrapper of a field, for its context menu. Taken by a QObject
// (the wrapper), which the View watches while the menu is open.
class FieldWidgetRole
{
public:
    virtual ~FieldWidgetRole();
    virtual QWidget* innerEditWidget() const = 0;
    virtual bool isPassword() const = 0;
    virtual void copyToClipboard() = 0;
};

// A record list (Matrix or Table) as the focus logic sees it.
class RecordListRole
{
public:
    virtual ~RecordListRole();
    virtual bool positionChanged() const = 0;
    // The value node of the current cell, or null.
    virtual Node* currentValueNode() const = 0;
    // Whether a value node stands at the given visible row (and, for a
    // table, in the current column).
    virtual bool isValueAtRow(const Node* value, int row) const = 0;
    virtual bool isStepped() const = 0;
    // The cursor of the current column (tables), or of the list itself.
    virtual int currentCursor() const = 0;
    virtual void syncPosition() = 0;
    // The editor widget of the current cell, or null.
    virtual QWidget* currentEditorWidget() const = 0;
    // The table widget that draws the rows, with the current row in its coordinates; null when the
    // rows are not drawn in a table widget or no row is current.
    virtual QWidget* currentRowWidget(QRect* row) const;
};

// The page row of an absolute row of a record list (the row less the list's "offset"), -1 when it lies
// before the page or beyond what a page row can be. Both are ints of the peer: the difference is taken
// in 64 bits, so that an offset near the end of int does not wrap.
int pageRowOf(const Node* list, qint64 row);

// A column of values (a table column, a Matrix): one value node per row of the page.
class ValueColumnRole
{
public:
    virtual ~ValueColumnRole();
    // The value node of the page's row, or null.
    virtual Node* valueNodeAt(int row) const = 0;
};

// A record list (Table, Matrix, ScrollGrid) that carries out the local row
// actions ("nextrow", "prevpage", ...) by asking the ZRE for another row.
class RowActionRole
{
public:
    virtual ~RowActionRole();
    virtual void doRowAction(const QString& name) = 0;
};

// A menu action with a button in its window's action frame.
class MenuActionRole
{
public:
    virtual ~MenuActionRole();
    virtual QWidget* frameButton() const = 0;
};

// An action whose picture sits on a button of its own (an action of a
// dialog, a menu action): a picture for a button without text is fitted to it.
class ActionButtonRole
{
public:
    virtual ~ActionButtonRole();
    // The button, or null while it does not exist.
    virtual QAbstractButton* actionButton() const = 0;
};

// Global tool bars and top menus are shown in every window that takes them.
class WindowDecorationRole
{
public:
    virtual ~WindowDecorationRole();
    virtual void addToWindow(Node* window) = 0;
    virtual void removeFromWindow(Node* window) = 0;
};
