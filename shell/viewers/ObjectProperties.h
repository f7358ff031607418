#pragma once
// The properties the widget viewer lists for an object: every property its class and its ancestors
// declare, by name, with the value as text.

#include <QList>
#include <QPair>
#include <QString>

class QObject;

using PropertyRow = QPair<QString, QString>;

QList<PropertyRow> objectProperties(const QObject* object);
