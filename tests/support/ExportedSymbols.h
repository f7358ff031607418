#pragma once
// What a shared library exports, as binutils' nm reads it from the file: the
// names of its defined dynamic symbols, version suffixes left out.

#include <QString>
#include <QStringList>

// Empty, with *error set, when nm is missing or cannot read the file.
QStringList exportedSymbols(const QString& library, QString* error);
