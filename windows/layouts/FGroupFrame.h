#pragma once
// The outer widget of a Group: a 3 by 3 grid whose outer rows and columns
// hold the spacing between neighbouring groups and whose middle cell holds
// the titled group box.

#include <QGroupBox>
#include <QWidget>

class FGridLayout;
class Node;

class FGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    FGroupBox(QWidget* parent, const QString& name);

    // Ampersands show as they are: a group title has no mnemonic.
    void setTitle(const QString& text);
    // The widget that holds the group's children, inside the frame and below the title.
    void setContents(QWidget* contents);
};

class FGroupFrame : public QWidget
{
    Q_OBJECT
public:
    FGroupFrame(QWidget* parent, const QString& name, const Node* owner);

    virtual void setTitle(const QString& title);
    void setLeftSpacing(int width);
    void setRightSpacing(int width);
    void setTopSpacing(int height);
    void setBottomSpacing(int height);

    FGroupBox* box() const { return m_Box; }
    FGridLayout* grid() const { return m_Grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FGridLayout* m_Grid;
    FGroupBox* m_Box;
    int m_MinimumWidth = -1;
    int m_MinimumHeight = -1;
};
