#pragma once
// The field widget of the ComboBox decoration: a drop-down list of the
// decoration's Items. Normally only an entry can be picked (by mouse, arrow
// keys or the first letters typed); a query may allow free text. The value
// sent is the chosen Item's "name", or the typed text when none matches.

#include <QComboBox>
#include <QPointer>

#include "fields/base/FWidget.h"
#include "fields/choice/TypeAhead.h"

class FComboBox;
class QContextMenuEvent;

class TvlQComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString itemList READ itemList)
public:
    TvlQComboBox(QWidget* parent, const QString& name, FComboBox* owner);
    ~TvlQComboBox() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The texts of all entries in list order, joined with "|".
    QString itemList() const;

public Q_SLOTS:
    // A layout may not stretch the box beyond what it has when shown.
    void setMaxWidth();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_Fixed;
    // The field widget may go first (its node went) or last (a measuring widget goes before it).
    QPointer<FComboBox> m_Owner;
};

class FComboBox : public FWidget
{
    Q_OBJECT
public:
    FComboBox(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FComboBox() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    void copy() override;
    void paste() override;
    void sendValue() override;
    void itemAdded(Node* item) override;
    void itemRemoved(Node* item) override;
    void itemChanged(Node* item, const QString& name, const QString& value) override;
    void clearFocus() override;
    int preferredWidth() const override;

    TvlQComboBox* comboBox() const { return m_Combo; }
    bool isPopupOpen() const { return m_PopupOpen; }

private Q_SLOTS:
    void activated();
    void textChanged(const QString& text);
    void closePopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildItems();
    bool editLineReadOnly() const;
    bool mousePress(QObject* watched, QMouseEvent* event);
    bool keyPress(QKeyEvent* event);
    // A table cell's menu: QComboBox would open the edit line's menu from inside its own handler and use
    // this box again once the menu's loop returned, when the runtime may have removed it meanwhile. The
    // edit line gets the event itself, and nothing of the box is used after the menu closed.
    bool forwardContextMenu(QContextMenuEvent* event);
    void setFocusHighlight(bool on);
    QStringList entryTexts() const;
    // The Item of the current entry while the edit line shows its text; null for free text and the empty entry.
    const Node* chosenItem() const;
    int entryOfItemNamed(const QString& name) const;

    TvlQComboBox* m_Combo = nullptr;
    QList<int> m_ItemIds;
    bool m_PopupOpen = false;
    TypeAhead m_TypeAhead;
    bool m_Construct = false;
    bool m_Changed = false;
    bool m_HasEmptyEntry = false;
};
