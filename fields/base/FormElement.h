#pragma once
// A node that holds one value the user can see and edit: a FormField in a
// form, or a Value row of a Matrix or table column. Its look comes from its
// Decoration; its widget is an FWidget that it owns.

#include <memory>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

class Decoration;
class FWidget;

class FormElement : public Node, public FieldRole
{
public:
    FormElement(Node* parent, const AttributeMap& attributes, View* view);
    ~FormElement() override;

    // An element stands where its decoration says and is as large (a Value moves by its row).
    int posY() const override;
    int posX() const override;
    int width() const override;
    int height() const override;
    int gridWidth() const override;
    int gridHeight() const override;
    QString imageSizeKey() const override;
    void applyFont(QWidget* widget) override;
    QString fontPitch() const override;
    QString bold() const override;
    QString underline() const override;
    void widgetsCreated() override;
    void setFocus() override;
    void setFocusInPlace() override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    void copy() override;
    void cut() override;
    void paste() override;
    bool canPaste() const override;
    void reportCursor() override;
    void clearFocus() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void endUpdate() override;

    // The user moved into this element; cursor is the character position (0 without one).
    void userEntered(int cursor) override = 0;
    // The node that owns the rows (Matrix or Table); the element itself for a FormField.
    virtual Node* listOwner() = 0;
    virtual bool isTableCell() const = 0;
    // The element holds the application's focus.
    virtual bool isCurrent() const = 0;
    void setCursors(int cursor, int cursor2);
    void cursors(int* cursor, int* cursor2) const;
    virtual QString fieldFontPitch() const = 0;
    // An Item of the decoration's choice list arrived, went or changed after the widget was built.
    void itemAdded(Node* item);
    void itemRemoved(Node* item);
    void itemChanged(Node* item, const QString& name, const QString& value);

    FWidget* fieldWidget() const { return m_FieldWidget.get(); }
    // The editor that a table opened on the element's cell, or null.
    virtual FWidget* cellEditor() const { return nullptr; }
    Decoration* decoration() const { return m_Decoration; }
    // Called by a decoration that is removed while this element lives: nothing may use it after.
    void forgetDecoration(const Decoration* decoration);

    // FieldRole
    QWidget* editWidget() const override;

    // Whether the active Dialog of the node's window asks for an "OnChange" event of the node (a
    // FormField, a Matrix or a table column): its changes then go to the ZRE at once.
    static bool dialogAsksOnChange(const Node* node);

protected:
    void setDecoration(Decoration* decoration) { m_Decoration = decoration; }
    void setFieldWidget(FWidget* widget);
    // The widget operations go to the cell editor of a Value when it has one.
    FWidget* focusTarget() const;

private:
    // The operations that reach both the field widget and the cell editor.
    template <class Operation>
    void forEachFieldWidget(Operation operation) const;

    std::unique_ptr<FWidget> m_FieldWidget;
    Decoration* m_Decoration = nullptr;
    int m_Cursor = -1;
    int m_Cursor2 = -1;
};
