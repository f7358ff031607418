#pragma once
// Whole files for tests: what a file holds, and a file made to hold bytes.

#include <QByteArray>
#include <QString>

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Replaces the file with the bytes (the test fails when it cannot).
void writeAll(const QString& path, const QByteArray& bytes);
