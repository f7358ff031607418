#include "tests/support/XInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace XInput {

bool run(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // Keep the client's event loop going: xdotool may wait for the client's answers to the server.
    QElapsedTimer clock;
    clock.start();
    while (!xdotool.waitForFinished(5) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool ok = xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    settle();
    return ok;
}

bool type(const QString& text, int delayMs)
{
    return run({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

bool keys(const QStringList& names, int delayMs)
{
    return run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + names);
}

bool click(QWidget* widget, QPoint position, int button, int repeat)
{
    const QPoint global = widget->mapToGlobal(position);
    return run({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())})
           && run(
               {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QString::number(button)});
}

bool activate(QWidget* widget)
{
    QWidget* window = widget->window();
    window->raise();
    window->activateWindow();
    const bool ok = run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())})
                    || run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
    return QTest::qWaitForWindowActive(window) && ok;
}

QImage grab(QWidget* widget)
{
    settle();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
}

void settle()
{
    // Two rounds: what the server sends back in answer to the first round arrives in the second.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
}

} // namespace XInput
