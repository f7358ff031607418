/*
 * Declares FormField, the FormElement placed directly in a form. It is its own list owner and
 * never a table cell, keeps its Decoration child as its look, builds its FWidget from that
 * decoration in createWidget, and answers hasOnChange through FormElement::dialogAsksOnChange.
 */
#pragma once
// FormField: one field placed in a form; its Decoration child says how it is shown.

#include "fields/base/FormElement.h"

class FormFieldNode : public FormElement
{
public:
    FormFieldNode(Node* parent, const AttributeMap& attributes, View* view);
    ~FormFieldNode() override;

    void placeChild(Node* child) override;
    void syncCursor() override;
    int kind() const override;
    QString comment() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    QString widgetName() const override;
    void createWidget() override;
    void widgetsCreated() override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    QString styleAttribute(const QString& name) const override;

    void userEntered(int cursor) override;
    Node* listOwner() override { return this; }
    bool isTableCell() const override { return false; }
    bool isCurrent() const override;
    QString fieldFontPitch() const override;

    bool hasOnChange() const;
};
