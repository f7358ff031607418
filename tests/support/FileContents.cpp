/*
 * Reads and writes whole files through QFile; a failed read gives empty bytes, while a failed
 * write fails the running test.
 */
#include "tests/support/FileContents.h"

#include <QFile>
#include <QTest>

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
