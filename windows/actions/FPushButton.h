#pragma once
// The push button of the system: the widget of the Button node, the base of
// the action buttons and the button inside other field widgets. It sizes
// itself from its text and picture, from its node's width and height in
// characters and lines, or once from its first appearance.

#include <QPushButton>

class Node;
class View;

class FPushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
public:
    FPushButton(QWidget* parent, const QString& name, View* view, Node* ownerNode);

    QString imageName() const { return m_ImageName; }
    virtual void setImageName(const QString& name);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    Node* getOwnerNode() const { return m_OwnerNode; }
    bool isFrozen() const { return m_Frozen; }
    // While its picture is on its way the button shows a stand-in and keeps its size open:
    // it takes its size from the picture that comes.
    void setAwaitingPicture(bool awaiting) { m_AwaitingPicture = awaiting; }

public Q_SLOTS:
    // Keeps the present size for the button's whole life.
    virtual void slotSetFixedSize();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The text as shown, without its mnemonic markers.
    QString plainText() const;
    // The height that the style gives a push button around contents of this size.
    QSize styledSize(const QSize& contents) const;
    View* view() const { return m_View; }

private:
    QString sizePolicyWord() const;
    bool freezesOnShow() const;
    void scheduleFreeze();

    QString m_ImageName;
    View* m_View;
    Node* m_OwnerNode;
    bool m_Frozen = false;
    bool m_AwaitingPicture = false;
    int m_FrozenWidth = -1;
    int m_FrozenHeight = -1;
};
