// Menus on a real keyboard: a top menu opened by its mnemonic on the X
// server, an entry chosen with the arrow keys and Enter, reaches the ZRE as
// the action it names.

#include <QMenuBar>
#include <QTest>

#include "core/tree/NodeKind.h"
#include "tests/support/TestNodes.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"

class TestMenusX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void mnemonicArrowAndEnter();
};

void TestMenusX11::initTestCase()
{
    wireLayersOnce();
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

void TestMenusX11::mnemonicArrowAndEnter()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(
        app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} {focus \"3\"}} {"
                                 "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}"
                                 " {TopMenu 20 {} {{TopMenuGroup 21 {{text \"File\"}} {"
                                 "  {TopMenuCommand 22 {{name \"save\"} {text \"Save\"}} {}}"
                                 "  {TopMenuSeparator 23 {} {}}"
                                 "  {TopMenuCommand 24 {{name \"open\"} {text \"Open\"}} {}}}}}}"
                                 " {Dialog 4 {{active \"1\"}} {{Action 5 {{name \"save\"} {active \"1\"}} {}}"
                                 "  {Action 6 {{name \"open\"} {active \"1\"}} {}}}}}}}}}\n"),
                  24));
    QTRY_VERIFY(!app.controller()->hasToken());
    QWidget* window = app.node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->findChild<QMenuBar*>());
    QVERIFY(XInput::activate(window));
    QVERIFY(XInput::keys({QStringLiteral("alt+f")}));
    QVERIFY(XInput::keys({QStringLiteral("Down"), QStringLiteral("Return")}));
    QCOMPARE(app.zre().readEvent(), QStringLiteral("event _om 0{}{{ ActionEvent 0 { { idRef \"6\"} } } }\n"));
}

QTEST_MAIN(TestMenusX11)
#include "tst_menus_x11.moc"
