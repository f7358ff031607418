#pragma once
// The ZRE's menu statement: a titled set of menu actions of which the user
// picks one, shown by its style as the ring menu (buttons in the window's
// ring-menu frame), a modal menu window, a pop-up menu at the mouse, or a
// message box whose buttons are picked from the actions' names.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include "core/tree/Node.h"
#include "windows/main/FMainWindow.h"
#include "windows/menus/FMessageWindow.h"

class ActionFrame;
class ActionNode;

class MenuAction;
class QLabel;
class QMenu;

class Menu : public QObject, public Node
{
    Q_OBJECT
public:
    Menu(Node* parent, const AttributeMap& attributes, View* view);
    ~Menu() override;

    using Node::children;
    using Node::parent;

    // The "type", else the first word of "style".
    QString style() const;
    bool isRingMenu() const;

    void handleMnemonic(const QString& text);
    bool focusPreviousAction(MenuAction* from);
    bool focusNextAction(MenuAction* from);
    // A menu action was chosen: the pop-up sends no "close" when it hides.
    void setChoiceMade() { m_ChoiceMade = true; }
    // Called by a menu action that goes away.
    void forgetAction(ActionNode* action);
    QMenu* popup() const { return m_Popup; }
    FMainWindow* menuWindow() const { return m_MenuWindow; }
    FMessageWindow* messageBox() const { return m_MessageBox; }

    void placeChild(Node* child) override;
    int kind() const override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override {}
    void createWidget() override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void widgetsCreated() override;
    QObject* object() override { return this; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void sendInterruptKey();
    void aboutToHide();
    void execMenu();
    void winMessage();

private:
    void buildMenuWindow();
    void buildPopup();
    void ringAttributeChanged(const QString& name, const QString& value);
    void centreMenuWindow();
    void messageAnswered(int result);
    // Menu window: the button of the next visible child before or after from.
    void focusSibling(const Node* from, int step);

    QPointer<FMainWindow> m_MenuWindow;
    QPointer<QMenu> m_Popup;
    QMap<QString, QList<ActionNode*>> m_Mnemonics;
    QLabel* m_ImageLabel = nullptr;
    bool m_ChoiceMade = false;
    QPointer<FMessageWindow> m_MessageBox;
    // The ring-menu frame this Menu took, released when it goes (even with its window).
    QPointer<ActionFrame> m_Frame;
    // The parent widget whose first show opens the pop-up.
    QPointer<QWidget> m_WaitingFor;
};

// The mnemonic character of a menu text: after its first "&", else its first
// character; empty when there is none (a text that ends in "&").
QString menuMnemonic(const QString& text);
