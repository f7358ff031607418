// Test functions that never end by themselves, run one at a time by tst_x11watchdog: the watchdog
// of the tests on a real X server must end each of them within seconds.

#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QThread>

class HangingTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A menu that opens as a field's context menu does, which nobody closes.
    void menuLeftOpen()
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Copy"));
        menu.exec(QPoint(100, 100));
    }

    // A question without an escape button: closing it is refused.
    void boxLeftOpen()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Stuck"), QStringLiteral("Go on?"),
                        QMessageBox::Yes | QMessageBox::No);
        box.exec();
    }

    // A wait outside any event loop.
    void blockedOutsideLoop()
    {
        for (;;)
            QThread::sleep(1);
    }
};

QTEST_MAIN(HangingTests)
#include "HangingTestsMain.moc"
