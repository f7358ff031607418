/*
 * Makes and checks image fixtures: an in-memory PNG, a blocking runner for command-line tools with
 * wrappers for ImageMagick's compare and icotool, and a pixel comparison done in process. runTool
 * waits with QProcess's default timeouts and keeps stdout, stderr and an exit code.
 */
#include "tests/support/ImageTools.h"

#include <QBuffer>
#include <QProcess>

QByteArray pngOf(QRgb color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    ToolRun run;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished())
        return run;
    // A crash counts as -1, the same as a tool that did not start or finish.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

bool runToolOk(const QString& program, const QStringList& arguments)
{
    const ToolRun run = runTool(program, arguments);
    if (run.exitCode != 0)
        qWarning("%s %s failed (%d): %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 run.exitCode, run.errors.constData());
    return run.exitCode == 0;
}

int differingPixels(const QString& first, const QString& second)
{
    // compare writes the AE count to stderr and exits 1 when the images differ, so exit codes 0
    // and 1 both count; stderr "42" gives 42.
    const ToolRun run = runTool(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), first,
                                                            second, QStringLiteral("null:")});
    bool ok = false;
    const int count = run.errors.trimmed().toInt(&ok);
    return run.exitCode >= 0 && run.exitCode <= 1 && ok ? count : -1;
}

QString icoListing(const QString& path)
{
    const ToolRun run = runTool(QStringLiteral("icotool"), {QStringLiteral("-l"), path});
    // Later lines of the listing are dropped.
    return QString::fromLatin1(run.output).section(QLatin1Char('\n'), 0, 0);
}

bool samePixels(const QImage& first, const QImage& second, QString* difference)
{
    if (first.size() != second.size()) {
        if (difference)
            *difference = QStringLiteral("sizes differ");
        return false;
    }
    // Both images are taken to one format, so pixel() compares unpremultiplied values whatever the
    // source formats were.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Fully transparent pixels match whatever colour channels they hold.
            if (p == q || (qAlpha(p) == 0 && qAlpha(q) == 0))
                continue;
            // Reports only the first differing pixel, in row order, as hexadecimal ARGB values.
            if (difference)
                *difference = QStringLiteral("(%1,%2): %3 against %4")
                                  .arg(x)
                                  .arg(y)
                                  .arg(p, 8, 16, QLatin1Char('0'))
                                  .arg(q, 8, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}
