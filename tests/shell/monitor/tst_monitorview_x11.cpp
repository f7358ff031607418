#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/Shortcut.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/support/FreePorts.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/XInput.h"

namespace {
QPoint middle(const QWidget* widget)
{
    return widget->rect().center();
}
} // namespace

// A person adds a shortcut through the Shortcuts tab with the pointer and the
// keyboard, then starts it from the list with a double click.
class TestMonitorViewX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void addAndStartWithPointer();

private:
    // Fills the wizard once it is open (its modal loop runs inside the click
    // that opened it).
    void fillWizardWhenOpen(const QString& name);

    QTemporaryDir m_Home;
    bool m_WizardFilled = false;
};

void TestMonitorViewX11::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestMonitorViewX11::fillWizardWhenOpen(const QString& name)
{
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, name] {
        QWidget* wizard = QApplication::activeModalWidget();
        if (!wizard || wizard->objectName() != QLatin1String("ShortcutTemplate") || !wizard->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (!QTest::qWaitForWindowExposed(wizard) || !XInput::activate(wizard))
            return;
        auto* field = wizard->findChild<QLineEdit*>(QStringLiteral("txtName"));
        auto* local = wizard->findChild<QRadioButton*>(QStringLiteral("rbLocal"));
        auto* finish = wizard->findChild<QPushButton*>(QStringLiteral("btnFinish"));
        m_WizardFilled = XInput::click(field, middle(field)) && XInput::type(name)
                         && XInput::click(local, QPoint(8, local->height() / 2)) && local->isChecked()
                         && XInput::click(finish, middle(finish));
    });
    poll->start(50);
}

void TestMonitorViewX11::addAndStartWithPointer()
{
    const TemporaryEtc etc;
    MonitorArgs args;
    args.port = freePorts(1);
    args.admin = true;
    MonitorView view(nullptr, QString(), args);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(XInput::activate(&view));

    auto* add = view.findChild<QPushButton*>(QStringLiteral("btnAddShortcut"));
    QVERIFY(add->isVisible());
    fillWizardWhenOpen(QStringLiteral("Demo"));
    QVERIFY(XInput::click(add, middle(add)));
    QVERIFY(QTest::qWaitFor([this] { return m_WizardFilled; }));

    auto* list = view.findChild<QTreeWidget*>(QStringLiteral("lvShortcuts"));
    QVERIFY(QTest::qWaitFor([list] { return list->topLevelItemCount() == 1; }));
    QTreeWidgetItem* row = list->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("Demo"));
    QCOMPARE(row->text(1), QStringLiteral("local"));
    const Shortcut* demo = view.registry()->findShortcut(QStringLiteral("Demo"));
    QVERIFY(demo);
    QVERIFY(!demo->view());

    QVERIFY(XInput::activate(&view));
    QVERIFY(XInput::click(list->viewport(), list->visualItemRect(row).center(), 1, 2));
    QVERIFY(QTest::qWaitFor([&] { return demo->view() == &view; }));
}

QTEST_MAIN(TestMonitorViewX11)
#include "tst_monitorview_x11.moc"
