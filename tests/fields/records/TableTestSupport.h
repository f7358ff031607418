#pragma once
// Record lists built through the fake runtime system: the om text of a Table
// with its columns and value rows, and of a Matrix with its rows.

#include <QString>
#include <QStringList>

#include "tests/support/FakeZre.h"

// Reads what the client sends on its own (page size, offset corrections) and answers each, so that the
// next event may go; returns all of it.
inline QString drainEvents(FakeZre& zre)
{
    QString all;
    for (int serial = 100;; ++serial) {
        const QString sent = zre.readEvent(300);
        if (sent.isEmpty())
            return all;
        all += sent;
        zre.sendCommand(QStringLiteral("om %1 {}\n").arg(serial));
    }
}

struct TestColumn
{
    QString text;
    QString colName;
    QString decorationAttributes;
    QString columnAttributes;
    QString decorationTag = QStringLiteral("Edit");
    // The decoration's children (the Items of a ComboBox).
    QString decorationChildren = QString();
};

// A Table node with id 3 and the given columns; column k has id 10 + k, its decoration 20 + k,
// its ValueList 30 + k and its Values 100 × (k + 1) + row, holding "<colName><row>".
inline QString tableNode(const QString& tableAttributes, const QList<TestColumn>& columns, int rows)
{
    QString text = QStringLiteral("{Table 3 {%1} {").arg(tableAttributes);
    for (int k = 0; k < columns.size(); ++k) {
        const TestColumn& column = columns.at(k);
        QString values;
        for (int row = 0; row < rows; ++row)
            values += QStringLiteral("{Value %1 {{value \"%2%3\"}} {}}")
                          .arg(100 * (k + 1) + row)
                          .arg(column.colName)
                          .arg(row);
        text += QStringLiteral("{TableColumn %1 {{text \"%2\"} {colName \"%3\"} %4} {{%5 %6 {{width \"5\"} %7} {%8}} "
                               "{ValueList %9 {} {%10}}}}")
                    .arg(10 + k)
                    .arg(column.text, column.colName, column.columnAttributes, column.decorationTag)
                    .arg(20 + k)
                    .arg(column.decorationAttributes, column.decorationChildren)
                    .arg(30 + k)
                    .arg(values);
    }
    return text + QStringLiteral("}}");
}

inline QList<TestColumn> threeColumns(const QString& secondDecoration = QString())
{
    return {{QStringLiteral("A"), QStringLiteral("a"), QString(), QString()},
            {QStringLiteral("B"), QStringLiteral("b"), secondDecoration, QString()},
            {QStringLiteral("C"), QStringLiteral("c"), QString(), QString()}};
}

// A Matrix with id 3 whose decoration (id 20) is of the given tag, with a ValueList (id 30) of rows Values
// 100 + row holding "m<row>".
inline QString matrixNode(const QString& attributes, int rows, const QString& tag = QStringLiteral("Edit"),
                          const QString& decoration = QString(), const QString& decorationChildren = QString())
{
    QString values;
    for (int row = 0; row < rows; ++row)
        values += QStringLiteral("{Value %1 {{value \"m%2\"}} {}}").arg(100 + row).arg(row);
    return QStringLiteral("{Matrix 3 {{colName \"m\"} %1} {{%2 20 {{posY \"1\"} {posX \"0\"} {width \"10\"} "
                          "{gridWidth \"10\"} {gridHeight \"1\"} %3} {%4}} {ValueList 30 {} {%5}}}}")
        .arg(attributes, tag, decoration, decorationChildren, values);
}
