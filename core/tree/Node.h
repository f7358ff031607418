#pragma once
// Base of every node of an application's user-interface tree.

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/tree/AttributeStore.h"

class QBoxLayout;
class QFont;
class QGridLayout;
class QIcon;
class QMouseEvent;
class QObject;
class QPixmap;
class ColorSpec;
class View;

using AttributeMap = QMap<QString, QString>;

class Node
{
public:
    // The most widgets one container shows: far more than any form holds, and far fewer than
    // the depth at which painting them ends the client.
    static constexpr int maxChildWidgets = 4096;

    Node(Node* parent, const AttributeMap& attributes, View* view);
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The node's virtual operations, in the order every node class knows them.
    virtual int posY() const;
    virtual int posX() const;
    virtual int width() const;
    virtual int height() const;
    virtual int gridWidth() const;
    virtual int gridHeight() const;
    virtual void placeChild(Node* child);
    virtual void setFocus();
    virtual void setFocusInPlace();
    virtual void syncCursor();
    virtual int kind() const;
    virtual QString comment() const;
    virtual QGridLayout* gridLayout() const;
    virtual QBoxLayout* boxLayout() const;
    virtual void setImage(const QPixmap& pixmap, const QString& name, bool background);
    virtual void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name);
    virtual QString imageSizeKey() const;
    virtual void copy();
    virtual void cut();
    virtual void paste();
    virtual bool canPaste() const;
    virtual void attributeChanged(const QString& name, const QString& value);
    virtual void reportCursor();
    virtual void show();
    virtual void hide();
    virtual QString widgetName() const;
    virtual void clearFocus();
    virtual void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate);
    virtual void createWidget();
    virtual Node* form();
    virtual void applyFontAndBackground();
    virtual void setColors(const ColorSpec& text, const ColorSpec& background);
    virtual void applyFont(QWidget* widget);
    virtual QFont font() const;
    virtual bool isInGrid() const;
    virtual bool hasOnlyVerticalMatrices() const;
    virtual void setBackgroundPixmap(const QPixmap& pixmap, bool inherited);
    virtual QString styleAttribute(const QString& name) const;
    virtual QString fontPitch() const;
    virtual QString bold() const;
    virtual QString underline() const;
    virtual void endUpdate();
    virtual bool isHidden() const;
    virtual void widgetsCreated();

    // The QObject part of node classes that have one (they derive from QObject first).
    virtual QObject* object();

    // Attributes
    void setAttribute(const QString& name, const QString& value, bool overwrite);
    void updateAttribute(const QString& name, const QString& value);
    // Takes an attribute away again, as updateAttribute changes one: the node sees the null value,
    // then the attribute is gone. The debug viewers put back what a node had before they marked it.
    void removeAttribute(const QString& name);
    void applyAttribute(const QString& name);
    bool hasAttribute(const QString& name) const { return m_Attributes.contains(name); }
    QString attribute(const QString& name) const { return m_Attributes.value(name); }
    int intAttribute(const QString& name) const;
    const AttributeStore& attributes() const { return m_Attributes; }
    QString escapedAttribute(const QString& name) const;
    QString nodeName() const;
    QString idRef() const;
    int id() const;

    // Tree
    Node* parent() const { return m_Parent; }
    // In the order they were appended.
    const QList<Node*>& children() const;
    View* view() const { return m_View; }
    bool isPlainNode() const { return kind() == 0; }
    Node* windowNode() const;
    QObject* window() const;
    QString formName() const;
    int formSpacing();
    QGridLayout* parentGridLayout() const;
    QBoxLayout* parentBoxLayout() const;
    int visibleIndexOf(const Node* child) const;
    void reserveSpaceInParent(bool columns, bool rows, bool propagate);

    // Widgets
    QWidget* widget() const { return m_Widget; }
    bool hasWidget() const { return m_WidgetState == WidgetState::Built && m_Widget; }
    bool isWidgetPending() const { return m_WidgetState == WidgetState::NotBuilt; }
    bool hasNoWidget() const { return m_WidgetState == WidgetState::None; }
    void createWidgets();
    void showTree();
    void hideTree();
    // Brings forward the folder pages that hold this node, nested folders included.
    void raiseEnclosingPages();
    void applyLook();
    void scheduleLook();
    void applyColors();
    void applyFontAndBackgroundTo(QWidget* widget);
    bool handleDebugClick(QWidget* widget, QMouseEvent* event);
    // The widget that stands for this node inside a container's layout: the
    // node's widget, or the wrapper between it and the container's widget.
    virtual QWidget* outerWidget(const Node* container) const;

    // The debug switch of the command line (right-button clicks open the viewers).
    static bool debugMode();
    static void setDebugMode(bool on);

protected:
    // Set by createWidget overrides: the node's widget, or no widget at all.
    void setWidget(QWidget* widget);
    void markNoWidget();
    // Gives up a widget that another node owns (a child application shows
    // its container's window): it is forgotten, not hidden or deleted.
    void releaseWidget();
    // An HBox that lays its children on its parent's grid.
    virtual bool placesChildrenOnGrid() const;

private:
    // What setFocus and setFocusInPlace share: the widget, else the window, else the root.
    void takeFocus();
    void deleteWidget();
    // A child leaves the list at its own slot, so removing siblings costs the same in any order.
    void takeChild(const Node* child);
    void closeChildGaps() const;

    enum class WidgetState { NotBuilt, None, Built };

    // What an update reads first, together at the start of the node.
    WidgetState m_WidgetState = WidgetState::NotBuilt;
    AttributeStore m_Attributes;
    Node* m_Parent;
    // Children whose slots were freed in the middle of the list leave a null there until the list is
    // read or half of it is gaps; the ends hold no gaps. A child's slot less the parent's base is its
    // index in the list.
    mutable QList<Node*> m_Children;
    mutable qsizetype m_ChildGaps = 0;
    mutable qsizetype m_SlotBase = 0;
    qsizetype m_Slot = 0;
    QPointer<QWidget> m_Widget;
    QWidget* m_RegisteredWidget = nullptr;
    View* m_View;
    // The id the View filed the node under: it never changes.
    int m_Id;
};

QString copyString(const QString& text);
