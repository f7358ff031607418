// On a real display the usage text is also shown in the about box.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <sysexits.h>

#include "shell/app/Startup.h"
#include "tests/support/ScriptedPrompter.h"

// Each row runs startup with one command-line argument and checks three things: the exit code,
// that exactly one about box was shown, and the usage text in that box.
class TestUsageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void usageBoxOnDisplay_data();
    void usageBoxOnDisplay();
};

void TestUsageBox::usageBoxOnDisplay_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("asked") << QByteArray("--help") << 0;
    // An explicit help request exits with 0 and an unknown option exits with EX_USAGE from
    // sysexits.h, yet both show the same box.
    QTest::newRow("error") << QByteArray("--bogus") << EX_USAGE;
}

void TestUsageBox::usageBoxOnDisplay()
{
    QFETCH(QByteArray, argument);
    QFETCH(int, exitCode);
    // The test holds only on an X11 display ("xcb"), so under another platform plugin it fails
    // here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedPrompter prompter;
    QString usage;
    // The handler copies the usage label's text and returns Accepted as the box's result.
    prompter.onDialog([&usage](QDialog* box) {
        usage = box->findChild<QLabel*>(QStringLiteral("lblUsage"))->text();
        return int(QDialog::Accepted);
    });
    QByteArray program("kestrel");
    // argc 2 matches the two entries, which point into QByteArrays that outlive the call.
    char* argv[] = {program.data(), argument.data()};
    QCOMPARE(runKestrel(*qApp, 2, argv), exitCode);
    QCOMPARE(prompter.dialogs(), QStringList{QStringLiteral("AboutBox")});
    QVERIFY(usage.startsWith(QStringLiteral("Usage: KESTREL [options]\n")));
}

QTEST_MAIN(TestUsageBox)
#include "tst_usagebox.moc"
