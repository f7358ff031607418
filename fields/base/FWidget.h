#pragma once
// The wrapper around the Qt widget of every field: it knows the View, the
// element and the decoration of one field, turns node attributes into widget
// settings and the user's activity into attribute changes for the ZRE.
// The node classes drive every field widget through its virtual operations.

#include <QObject>
#include <QPointer>

#include "core/tree/NodeRoles.h"

class ColorSpec;
class Decoration;
class FLineEdit;
class FTableItem;
class FormElement;
class QIcon;
class QPixmap;
class View;

class FWidget : public QObject, public FieldWidgetRole
{
    Q_OBJECT
public:
    FWidget(View* view, FormElement* element, Decoration* decoration);
    ~FWidget() override;

    virtual void attributeChanged(const QString& name, const QString& value);
    virtual void takeFocus();
    virtual void takeFocusInPlace();
    virtual void setImage(const QPixmap& pixmap, const QString& name, bool background);
    virtual void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name);
    virtual void copy();
    virtual void cut();
    virtual void paste();
    virtual bool canPaste() const;
    virtual int extraWidth() const;
    virtual bool isTableCell() const;
    virtual void sendValue();
    virtual void setReadOnly(bool readOnly);
    virtual void setHighlighted(bool on);
    virtual void itemAdded(Node* item);
    virtual void itemRemoved(Node* item);
    virtual void itemChanged(Node* item, const QString& name, const QString& value);
    virtual void clearFocus();
    virtual void updateColors(const ColorSpec& text, const ColorSpec& background);
    virtual void applyPendingChanges();
    virtual void setBackgroundPixmap(const QPixmap& pixmap, bool inherited);
    virtual void setSelection(int start, int length);
    virtual int preferredWidth() const;
    virtual int widthHint() const;
    virtual void updateAlignment();
    virtual void resetValue();
    // The item of a cell that the table draws itself (a text or a picture); null for real widgets.
    virtual FTableItem* tableItem() const { return nullptr; }

    void setActive(bool active);
    bool isInactive() const { return m_Active == ActiveState::Inactive; }
    bool isHighlighted() const { return m_Flags & Highlighted; }
    bool isReadOnlyRequested() const { return m_Flags & ReadOnly; }
    // The user may not change the value: the dialog type asks so, or the field is inactive.
    bool isFieldReadOnly() const { return isReadOnlyRequested() || isInactive(); }

    View* view() const { return m_View; }
    FormElement* element() const { return m_Element; }
    Decoration* decoration() const { return m_Decoration; }
    QWidget* widget() const { return m_Widget; }
    FLineEdit* lineEdit() const { return m_LineEdit; }
    // The element drops its decoration when the decoration is removed on its own.
    void forgetDecoration() { m_Decoration = nullptr; }

    // FieldWidgetRole
    QWidget* innerEditWidget() const override;
    bool isPassword() const override;

public Q_SLOTS:
    void copyToClipboard() override;
    void doOnChange();
    void scheduleResetValue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void setWidgets(QWidget* widget, FLineEdit* lineEdit);
    // A press in the line edit of a field that is not current (nor highlighted, when asked) tells the
    // ZRE where the user wants to go; the field reacts once the ZRE moves the focus there. Any other
    // event goes to the base filter.
    bool enterOnPress(QObject* watched, QEvent* event, bool unlessHighlighted);
    // The element, or the decoration for a standalone widget: the node whose look applies.
    Node* lookNode() const;
    // A context-menu event on the field's widget: it goes on for a table cell (the table has its own
    // menu); else it is consumed, and opens no menu right after a debug click (whose flag it clears).
    bool handleContextMenu(QEvent* event, bool* debugClicked);
    // Whether the colours fill the widget's background: reversed, highlighted, a background colour of
    // its own, an edit line or a text edit; otherwise the container shows through.
    bool paintsBackground(const ColorSpec& background) const;
    // Shows the colours at once (after a change of the highlight, for example).
    void refreshColors() { applyColors(); }

private:
    enum Flag : quint32 { ReadOnly = 2, AlignmentDirty = 4, Highlighted = 8, ColorsDirty = 16, FontDirty = 32 };
    enum class ActiveState { Inactive = 0, Active = 1, NotSet = 2 };

    void applyColors();
    // The node whose "color" and "reverse" apply: a row Value with its own, else the decoration.
    const Node* colorSource() const;
    bool isReversed() const;
    void setFlag(Flag flag, bool on);

    View* m_View;
    FormElement* m_Element;
    Decoration* m_Decoration;
    QPointer<QWidget> m_Widget;
    FLineEdit* m_LineEdit = nullptr;
    quint32 m_Flags = 0;
    ActiveState m_Active = ActiveState::NotSet;
    int m_ResetTimer = -1;
};
