// The real choosers' dialogs when the application they belong to ends while they are open: also while
// the dialog runs a loop of its own (a box it asks, the printer's properties), the dialog is cancelled,
// never pulled from under that loop.

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/monitor/Chooser.h"

namespace {
constexpr int loopTimeout = 10000;

QDialog* modalDialog()
{
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// Runs `then` once a modal dialog other than `outer` is open, from the event loop.
void whenInnerOpens(QDialog* outer, std::function<void(QDialog*)> then)
{
    QTimer::singleShot(0, qApp, [outer, then = std::move(then)] {
        QDialog* open = modalDialog();
        if (open && open != outer)
            then(open);
        else
            whenInnerOpens(outer, then);
    });
}

// What the user does in the chooser's dialog that opens a loop inside it.
using OpenInner = std::function<void(QDialog* chooser)>;
} // namespace

class TestChooser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applicationEndsUnderTheDialogsOwnLoop_data();
    void applicationEndsUnderTheDialogsOwnLoop();

private:
    QTemporaryDir m_Folder;
};

void TestChooser::applicationEndsUnderTheDialogsOwnLoop_data()
{
    QTest::addColumn<bool>("printer");
    QTest::addColumn<OpenInner>("openInner");
    // The printer's properties run as a dialog of the print dialog's own.
    QTest::newRow("printer properties") << true << OpenInner([](QDialog* chooser) {
        for (QPushButton* button : chooser->findChildren<QPushButton*>())
            if (button->objectName() == QLatin1String("properties"))
                button->click();
    });
    // Saving over a file asks first, in a box of the file dialog's own.
    QTest::newRow("save over a file") << false << OpenInner([](QDialog* chooser) {
        qobject_cast<QFileDialog*>(chooser)->selectFile(QStringLiteral("taken.txt"));
        chooser->accept();
    });
}

void TestChooser::applicationEndsUnderTheDialogsOwnLoop()
{
    QFETCH(bool, printer);
    QFETCH(OpenInner, openInner);
    QFile taken(m_Folder.filePath(QStringLiteral("taken.txt")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    // The application's window, which the chooser's dialog belongs to.
    auto* window = new QWidget;
    window->show();
    bool innerOpened = false;
    QTimer::singleShot(0, qApp, [&] {
        QDialog* chooser = modalDialog();
        if (!chooser)
            return;
        whenInnerOpens(chooser, [&](QDialog* inner) {
            innerOpened = true;
            // The application ends while the dialog's own loop runs; then the user says yes there.
            delete window;
            QTimer::singleShot(0, inner, [inner] {
                if (auto* box = qobject_cast<QMessageBox*>(inner))
                    box->button(QMessageBox::Yes)->click();
                else
                    inner->accept();
            });
        });
        openInner(chooser);
    });
    QTimer::singleShot(loopTimeout, qApp, [] {
        while (QDialog* open = modalDialog())
            open->reject();
    });
    DialogChooser chooser;
    QPrinter printed(QPrinter::ScreenResolution);
    const bool chosen = printer
                            ? chooser.setUpPrinter(window, &printed)
                            : !chooser.saveFileName(window, QString(), m_Folder.path(), QStringLiteral("*")).isEmpty();
    QVERIFY(innerOpened);
    QVERIFY(!chosen);
}

QTEST_MAIN(TestChooser)
#include "tst_chooser.moc"
