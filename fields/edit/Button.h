#pragma once
// "Button": a push button placed in a form's grid that names an action and
// triggers it by name when clicked.

#include <QObject>
#include <QPixmap>

#include "core/tree/Node.h"

class FPushButton;

class Button : public QObject, public Node
{
    Q_OBJECT
public:
    Button(Node* parent, const AttributeMap& attributes, View* view);
    ~Button() override;

    using Node::parent;

    // The size of the picture last delivered to the button; 0 by 0 when none.
    virtual QSize imageSize() const { return m_Picture.size(); }

    QObject* object() override { return this; }
    int kind() const override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    QString widgetName() const override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    QString imageSizeKey() const override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;

public Q_SLOTS:
    void clicked();

private:
    FPushButton* pushButton() const;
    // The dots stand in for a picture on its way.
    static void showPlaceholder(FPushButton* button);
    void setButtonColor(const QString& name);
    void setHidden(bool hidden);
    void updateEnabled();

    QPixmap m_Picture;
    // "active" or "_Active" as last told; a "value" of "*" switches the button off until "!".
    bool m_ActionActive = true;
    bool m_SwitchedOff = false;
};
