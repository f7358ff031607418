#pragma once
// Node classes for tests: any tag can be given a kind and a real widget, and
// every node writes what happens to it into one journal.

#include <QStringList>

#include <QPixmap>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

class QPushButton;

class TestNode : public Node
{
public:
    TestNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TestNode() override;

    int kind() const override { return m_Kind; }
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void applyFontAndBackground() override;
    void endUpdate() override;
    void setFocus() override;
    void setFocusInPlace() override;
    void syncCursor() override;
    void clearFocus() override;

    // Makes the factory build TestNodes of this kind for the tag.
    static void registerTag(const QString& tag, int kind, bool withWidget);
    static QStringList& journal();

private:
    int m_Kind;
    bool m_WithWidget;
};

// A node that shows its picture ("image") on a button, as push buttons and
// actions do; with "fitToButton" "1" it is an action whose icon fits the button.
class PictureNode : public Node, public ActionButtonRole
{
public:
    using Node::Node;

    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    QAbstractButton* actionButton() const override;

    QPushButton* button() const { return m_Button; }
    // What the image loader delivered last.
    const QPixmap& pixmap() const { return m_Pixmap; }
    const QString& imageName() const { return m_Name; }

    // Makes the factory build PictureNodes for the tag "Picture".
    static void registerTag();
    // The command that makes an application of pictures (ids 1 on) of these images.
    static QByteArray formCommand(const QStringList& images);

private:
    QPushButton* m_Button = nullptr;
    QPixmap m_Pixmap;
    QString m_Name;
};
