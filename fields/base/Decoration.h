#pragma once
// The child node that says how a field is shown (an edit line, a check box,
// ...). It carries the widget's attributes, builds the field widget for each
// element that uses it and answers the capability questions of tables.

#include <QFont>
#include <functional>

#include "core/tree/Node.h"

class FormElement;
class FWidget;

// What a decoration tag answers to tables and line edits.
struct DecorationTraits
{
    int kind = 0;
    bool wantsCellWidget = false;
    bool takesInput = true;
    bool isTextLike = false;
    bool actionContextMenu = true;
};

class Decoration : public Node
{
public:
    // Builds the field widget of one decoration kind; the widget Parts register theirs.
    using WidgetFactory = std::function<FWidget*(View*, FormElement*, Decoration*, QWidget*)>;
    static void registerWidgetFactory(int kind, WidgetFactory factory);

    Decoration(Node* parent, const AttributeMap& attributes, View* view, const DecorationTraits& traits);
    ~Decoration() override;

    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void endUpdate() override;
    void createWidget() override;

    // The pixel height of one line of this widget in the decoration font.
    virtual int lineHeight() const;
    virtual QString displayText(const QString& value) const;
    bool wantsCellWidget() const { return m_Traits.wantsCellWidget; }
    // Null when no widget class is registered for this decoration yet.
    virtual FWidget* createFieldWidget(FormElement* element, QWidget* parent);
    bool takesInput() const { return m_Traits.takesInput; }
    bool isTextLike() const { return m_Traits.isTextLike; }
    bool actionContextMenu() const { return m_Traits.actionContextMenu; }
    QString fieldFontPitch() const;

    void replayAttributes(FormElement* element);
    void updateFont();
    QFont font() const override { return m_Font; }

protected:
    // For a decoration whose widget shows the font itself.
    void setDecorationFont(const QFont& font) { m_Font = font; }
    // The field's action is enabled and disabled with the state of the action "action" names.
    void becomeActionUser();
    // The size-hint height of a prototype widget in the given font; the prototype is left neutral.
    static int prototypeHeight(QWidget* prototype, const QFont& font);
    // The elements that show this decoration: the FormField, or every Value of the container.
    QList<FormElement*> elements() const;

private:
    DecorationTraits m_Traits;
    QFont m_Font;
    bool m_FontDirty = false;
    bool m_ActionUser = false;
};
