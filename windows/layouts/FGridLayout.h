#pragma once
// The grid of every container: cells by row and column, with the properties
// the widget-tree viewer shows.

#include <QGridLayout>
#include <QList>
#include <QString>

class Node;

class FGridLayout : public QGridLayout
{
    Q_OBJECT
    Q_PROPERTY(int numCols READ getNumCols)
    Q_PROPERTY(int numRows READ getNumRows)
    Q_PROPERTY(QString colWeights READ getColWeights)
    Q_PROPERTY(QString rowWeights READ getRowWeights)
    // Set by name from the look code, which knows no FGridLayout.
    Q_PROPERTY(bool spacers READ getSpacers WRITE setSpacers)

public:
    // A spacing below 0 keeps the style's spacing.
    FGridLayout(QWidget* parent, const QString& name, const Node* owner, int rows, int cols, int margin, int spacing);

    int getNumCols() const { return columnCount(); }
    int getNumRows() const { return rowCount(); }
    QString getColWeights() const;
    QString getRowWeights() const;
    bool getSpacers() const { return m_Spacers; }
    void setSpacers(bool spacers) { m_Spacers = spacers; }
    bool getDebug() const { return m_Debug; }
    const Node* owner() const { return m_Owner; }

    // The grid's debug drawing does nothing; the box layouts draw frames.
    void doDebugOn() {}
    void doDebugOff() {}
    void toggleZ();

    // A column or row spacing item: the column (row) keeps the largest one it was given.
    void addColumnSpacing(int column, int width);
    void addRowSpacing(int row, int height);
    // Reserves (visible) or gives up the spacing of the columns the node spans.
    void changeObjectVisibility(const Node* node, bool visible);

private:
    QList<QWidget*> m_DebugWidgets;
    bool m_Debug = false;
    bool m_Raised = false;
    bool m_Spacers = false;
    const Node* m_Owner;
    int m_Spacing;
};
