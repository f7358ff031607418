#pragma once
// The lines the widget viewer puts on the clipboard for the automated test scripts. Every argument
// is one string literal: a double quote or a backslash in a name or value gets a backslash before it.

#include <QString>

QString qaCheckLine(const QString& object, const QString& attribute, const QString& value);
QString qaGetLine(const QString& object, const QString& attribute);
