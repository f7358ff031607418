#pragma once
// Tool buttons that remember the image they show and the node that owns them:
// the buttons of tool bars, of button edits and of date edits. They never
// take the keyboard focus.

#include <QToolButton>

class Node;

class FToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
public:
    FToolButton(QWidget* parent, const QString& name, Node* owner);
    ~FToolButton() override;

    QString imageName() const { return m_ImageName; }
    void setImageName(const QString& name) { m_ImageName = name; }
    Node* ownerNode() const { return m_OwnerNode; }

private:
    QString m_ImageName;
    Node* m_OwnerNode;
};

// The button at the right end of a button edit: as large as its picture, at least 12 by 6.
class FButtonEditToolButton : public FToolButton
{
    Q_OBJECT
public:
    using FToolButton::FToolButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Shows the icon's smallest pixmap at its own size: a button edit's pictures are not scaled.
    void showPicture(const QIcon& icons);
    // Shows a delivered picture, keeps its image name and grows to its height.
    void showImage(const QIcon& icons, const QString& name);
};

// The button of a date edit: a fixed 20 by 14.
class FDateEditToolButton : public FToolButton
{
    Q_OBJECT
public:
    using FToolButton::FToolButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
