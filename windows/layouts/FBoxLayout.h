#pragma once
// The box layouts of HBox and VBox: children in a row or a column, with
// debug frames that the widget-tree viewer switches on.

#include <QBoxLayout>
#include <QList>
#include <QPointer>
#include <QString>

class QFrame;

class FBoxLayout : public QBoxLayout
{
    Q_OBJECT
    Q_PROPERTY(int numItems READ getNumItems)
    Q_PROPERTY(QString stretchWidgets READ getStretchWidgets)

public:
    FBoxLayout(QWidget* parent, QBoxLayout::Direction direction, int margin, int spacing);
    ~FBoxLayout() override;

    void add(QWidget* widget);
    void addItem(QLayoutItem* item) override;
    // Inserts and lays out at once, so the new order shows before the next event.
    void insertItem(int index, QLayoutItem* item);
    // False, with a debug message, when the widget is not in this layout.
    bool setStretchFactor(QWidget* widget, int stretch);

    int getNumItems() const { return count(); }
    QString getStretchWidgets() const;

    bool getDebug() const { return m_Debug; }
    void doDebugOn();
    void doDebugOff();
    void toggleZ();

private:
    QList<QPointer<QFrame>> m_DebugFrames;
    bool m_Debug = false;
    bool m_Raised = false;
};

class FHBoxLayout : public FBoxLayout
{
    Q_OBJECT
public:
    FHBoxLayout(QWidget* parent, int margin, int spacing)
        : FBoxLayout(parent, QBoxLayout::LeftToRight, margin, spacing)
    {}
};

class FVBoxLayout : public FBoxLayout
{
    Q_OBJECT
public:
    FVBoxLayout(QWidget* parent, int margin, int spacing)
        : FBoxLayout(parent, QBoxLayout::TopToBottom, margin, spacing)
    {}
};
