#pragma once
// The action node of a Menu: a button in the window's ring-menu frame or in
// a menu window, or an item of a pop-up menu, by the style of its Menu. Its
// button steps through the menu with the arrow and Tab keys and picks an
// action by its mnemonic letter.

#include <QPointer>

#include "core/tree/ActionNode.h"
#include "core/tree/NodeRoles.h"

class ActionFrame;
class FButton;
class Menu;
class QAction;

class MenuAction : public ActionNode, public MenuActionRole, public ActionButtonRole
{
    Q_OBJECT
public:
    MenuAction(Node* parent, const AttributeMap& attributes, View* view);
    ~MenuAction() override;

    int kind() const override;
    void createButton() override;
    void removeButton() override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    QString comment() const override;
    void setFocus() override;
    void setFocusInPlace() override;

    // MenuActionRole, ActionButtonRole
    QWidget* frameButton() const override;
    QAbstractButton* actionButton() const override;

    // The item of a pop-up menu, or null.
    QAction* popupItem() const { return m_Item; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void clicked() override;
    void perform(const QString& name) override;

private Q_SLOTS:
    void realSetFocus();
    void realSetEnabled();

private:
    Menu* menu() const;
    QString menuStyle() const;
    bool isRing() const;
    ActionFrame* frame() const;
    FButton* shownButton() const;
    // The text with its mnemonic: "&" before the first letter when it has none.
    static QString mnemonicText(const QString& text);
    void ringSetFocus(ActionFrame* ring);
    bool handleKey(QKeyEvent* event);

    QPointer<QAction> m_Item;
    bool m_Enabled;
    bool m_Focusing = false;
};
