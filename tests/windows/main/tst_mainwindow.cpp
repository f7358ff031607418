// Main windows, status bars and messages through the fake runtime system:
// every "statusBarType" with its panels, and where messages, errors and
// comments go.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "core/look/ColorSpec.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "tests/support/ScriptedChooser.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/StatusBar.h"
#include "windows/main/UserInterface.h"
#include "windows/main/WindowNode.h"

namespace {
// A root with a Window 1 styled by the given attribute, a Form 2 and a Label 3 with a comment that has the focus.
QString windowTree(const QString& style, const QString& rootAttributes = QString())
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {text \"App\"} {currentWindow \"1\"} {focus "
                          "\"3\"} %1} {%2 {Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {{comment "
                          "\"the comment\"}} {}}}}}}}}}}\n")
        .arg(rootAttributes, style);
}

QLabel* panel(QWidget* window, const QString& suffix)
{
    // Looks a panel up by object name: the window's object name, then "_STATUSBAR_", then a suffix
    // such as INFO, ERROR, COMMENT or INSERT. It returns null when no such label exists, and
    // statusBarTypes relies on that to check that a type has no COMMENT panel.
    return window->findChild<QLabel*>(window->objectName() + QStringLiteral("_STATUSBAR_") + suffix);
}

// The text a tool tip shows: Qt takes a tip that looks like markup for rich text.
QString shownToolTip(const QString& tip)
{
    // Plain tips are compared as they are. A tip that looks like markup is rendered through a
    // QTextDocument and read back as plain text, so a panel that escapes its tip into markup still
    // compares equal to the original text.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// A text as an om value carries it.
QString omValue(QString text)
{
    // Backslashes must be doubled before quotes are escaped; in the other order the backslashes
    // added for quotes would be doubled too. Example: a"b\c becomes a\"b\\c.
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
}

// The tab and key text are part of the entry's own text. contextMenuEntries appends
// shortcut().toString(), so a match also requires that the action itself carries no shortcut.
const QString hardCopyEntry = QStringLiteral("&HardCopy\tCtrl-Alt-P");
const QString chooseFontEntry = QStringLiteral("&ChooseFont\tCtrl-Alt-F");

// The entries of the window's context menu, opened from the keyboard; the entry named by choose is chosen,
// else the menu closes. No entries when no menu opens.
QStringList contextMenuEntries(QWidget* window, const QString& choose = QString())
{
    QStringList entries;
    // Queued before the event is sent, so it runs whether the window opens the menu modally,
    // inside the menu's own event loop, or without blocking, during the qWait below. Either way it
    // finds the menu as the active popup.
    QTimer::singleShot(0, window, [&entries, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            // Each entry is recorded as its text followed by its shortcut's text, so an empty
            // shortcut adds nothing.
            entries << entry->text() + entry->shortcut().toString();
            if (entry->text() == choose)
                chosen = entry;
        }
        // Closing the menu without a choice lets a modal menu return, so sendEvent below returns
        // too.
        if (!chosen) {
            menu->close();
            return;
        }
        // The entry is chosen the way a user would choose it, by making it active and pressing
        // Return inside the menu.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // A keyboard request at point (10, 10) of the window, with the matching global position.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window, &request);
    // Runs pending events, so the timer also fires when the menu was opened without a nested loop.
    QTest::qWait(0);
    return entries;
}

// Looks for a strongly red pixel (red above 200, green and blue below 60), the red fill saved by
// panelsShowPlainText. An empty image yields false.
bool hasRedPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                return true;
        }
    return false;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void statusBarTypes_data();
    void statusBarTypes();
    void messageLook_data();
    void messageLook();
    void deletedMessageClearsPanels();
    void panelsShowPlainText_data();
    void panelsShowPlainText();
    void overwriteIndicator();
    void mdiTypes();
    void systemMenuEntries_data();
    void systemMenuEntries();
    void closeIsAskedNotDone();

private:
    // Node ids are those of windowTree, so window() is the widget of Window 1.
    Node* node(int id) const { return m_App->node(id); }
    QWidget* window() const { return node(1)->widget(); }
    // Pushes a command as if the runtime system had sent it.
    void send(const QString& command) { m_App->zre().sendCommand(command); }

    // Declared first, so it is constructed before the client and application and destroyed after
    // them.
    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
};

void TestMainWindow::initTestCase()
{
    wireLayersOnce();
    // Lets the trees use "Label" nodes such as the focused Label 3 of windowTree.
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

void TestMainWindow::init()
{
    // Each test function and each data row gets a fresh client and application, so no windows
    // carry over between rows.
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
}

void TestMainWindow::cleanup()
{
    // The application was built on the client, so it is released first.
    m_App.reset();
    m_Client.reset();
}

void TestMainWindow::statusBarTypes_data()
{
    // panels lists the expected labels left to right, without INSERT. errorPanel is where error
    // messages land. An empty commentPanel means the type has no comment panel.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("panels");
    QTest::addColumn<QString>("errorPanel");
    QTest::addColumn<QString>("commentPanel");
    QTest::addColumn<bool>("shown");
    const QString info = QStringLiteral("INFO");
    const QString error = QStringLiteral("ERROR");
    const QString comment = QStringLiteral("COMMENT");
    QTest::newRow("lines1") << "lines1" << QStringList{comment, info} << info << comment << true;
    QTest::newRow("lines2") << "lines2" << QStringList{info, comment} << info << comment << true;
    QTest::newRow("lines3") << "lines3" << QStringList{error, info, comment} << error << comment << true;
    QTest::newRow("lines4") << "lines4" << QStringList{error, info} << error << QString() << true;
    QTest::newRow("lines5") << "lines5" << QStringList{info, error} << error << QString() << true;
    QTest::newRow("lines6") << "lines6" << QStringList{info} << info << QString() << true;
    // panels1 has a single INFO panel, so messages, errors and comments all share it.
    QTest::newRow("panels1") << "panels1" << QStringList{info} << info << info << true;
    QTest::newRow("panels2") << "panels2" << QStringList{comment, info} << info << comment << true;
    QTest::newRow("panels3") << "panels3" << QStringList{info, comment} << info << comment << true;
    QTest::newRow("panels4") << "panels4" << QStringList{info, error} << error << QString() << true;
    QTest::newRow("panels5") << "panels5" << QStringList{error, info} << error << QString() << true;
    // "none" still creates its panels but hides the bar.
    QTest::newRow("none") << "none" << QStringList{info, comment} << info << comment << false;
    // An unknown type and a missing style both give the same COMMENT, INFO layout as lines1.
    QTest::newRow("other") << "other" << QStringList{comment, info} << info << comment << true;
    QTest::newRow("unstyled") << QString() << QStringList{comment, info} << info << comment << true;
}

void TestMainWindow::statusBarTypes()
{
    QFETCH(QString, type);
    QFETCH(QStringList, panels);
    QFETCH(QString, errorPanel);
    QFETCH(QString, commentPanel);
    QFETCH(bool, shown);
    // An empty type leaves the style out of the tree altogether, which is different from passing
    // an unknown value.
    const QString style = type.isEmpty() ? QString() : windowStyle(10, QStringLiteral("statusBarType"), type);
    QVERIFY(m_App->build(windowTree(style), 3));
    QTRY_VERIFY(window()->isVisible());
    auto* bar = window()->findChild<QStatusBar*>(window()->objectName() + QStringLiteral("_STATUSBAR"));
    QVERIFY(bar);
    QCOMPARE(bar->isVisible(), shown);
    // The panels, left to right (or top to bottom when stacked), then "OVR" at the right end.
    QList<QLabel*> labels = bar->findChildren<QLabel*>();
    labels.removeIf([](const QLabel* label) { return !label->objectName().contains(QStringLiteral("STATUSBAR_")); });
    // Two labels at the same x but different y are stacked and are ordered by y; all others are
    // ordered by x. Example: (0,0) before (0,20), and (0,0) before (100,0).
    std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
        const QPoint pa = a->mapTo(a->window(), QPoint());
        const QPoint pb = b->mapTo(b->window(), QPoint());
        return pa.y() != pb.y() && pa.x() == pb.x() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList names;
    for (const QLabel* label : std::as_const(labels))
        names << label->objectName().section(QStringLiteral("_STATUSBAR_"), 1);
    // The order is checked only when the bar is shown. The INSERT check below holds for every
    // type, the hidden "none" bar included.
    if (shown)
        QCOMPARE(names, panels + QStringList{QStringLiteral("INSERT")});
    QCOMPARE(panel(window(), QStringLiteral("INSERT"))->text(), QStringLiteral("OVR"));

    // The focused field's comment after each command.
    if (!commentPanel.isEmpty())
        QCOMPARE(panel(window(), commentPanel)->text(), QStringLiteral("the comment"));
    send(QStringLiteral("om 1 {{an 1 Message 20 {{text \"saved\"}} {}}}\n"));
    QTRY_COMPARE(panel(window(), QStringLiteral("INFO"))->text(), QStringLiteral("saved"));
    // The error goes into a second Message node, 21, on the same window.
    send(QStringLiteral("om 2 {{an 1 Message 21 {{type \"error\"} {text \"failed\"}} {}}}\n"));
    QTRY_COMPARE(panel(window(), errorPanel)->text(), QStringLiteral("failed"));
    // When errors have a panel of their own, the earlier info text must survive the error.
    if (errorPanel != QStringLiteral("INFO"))
        QCOMPARE(panel(window(), QStringLiteral("INFO"))->text(), QStringLiteral("saved"));
    auto* windowNode = static_cast<WindowNode*>(node(1));
    // Setting the comment directly covers the case of a type with no comment panel, where no
    // COMMENT label may exist at all.
    windowNode->statusBar()->setComment(QStringLiteral("a comment"));
    if (!commentPanel.isEmpty())
        QCOMPARE(panel(window(), commentPanel)->text(), QStringLiteral("a comment"));
    else
        QVERIFY(!panel(window(), QStringLiteral("COMMENT")));
}

void TestMainWindow::messageLook_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("bold");
    // With reverse, the colour becomes the background (text black, filled). Without it, the colour
    // is the text colour and no background is filled, shown by an invalid QColor.
    QTest::newRow("reverse red") << QStringLiteral("{reverse \"1\"} {color \"red\"}") << QColor(Qt::black)
                                 << backgroundColorFor(QStringLiteral("red")) << false;
    QTest::newRow("red") << QStringLiteral("{reverse \"0\"} {color \"red\"} {bold \"1\"}")
                         << foregroundColorFor(QStringLiteral("red")) << QColor() << true;
}

void TestMainWindow::messageLook()
{
    QFETCH(QString, attributes);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(bool, bold);
    QVERIFY(m_App->build(windowTree(windowStyle(10, QStringLiteral("statusBarType"), QStringLiteral("panels1"))), 3));
    send(QStringLiteral("om 1 {{an 1 Message 20 {{text \"look\"} %1} {}}}\n").arg(attributes));
    QLabel* info = panel(window(), QStringLiteral("INFO"));
    QTRY_COMPARE(info->text(), QStringLiteral("look"));
    // The tool tip repeats the message text.
    QCOMPARE(info->toolTip(), QStringLiteral("look"));
    QCOMPARE(info->palette().color(info->foregroundRole()), text);
    if (background.isValid())
        QCOMPARE(info->palette().color(QPalette::Window), background);
    // Filling is on exactly when a background colour is expected.
    QCOMPARE(info->autoFillBackground(), background.isValid());
    QCOMPARE(info->font().bold(), bold);
}

void TestMainWindow::deletedMessageClearsPanels()
{
    QVERIFY(m_App->build(windowTree(windowStyle(10, QStringLiteral("statusBarType"), QStringLiteral("lines3"))), 3));
    send(QStringLiteral("om 1 {{an 1 Message 20 {{type \"error\"} {text \"failed\"}} {}}}\n"));
    QLabel* error = panel(window(), QStringLiteral("ERROR"));
    QTRY_COMPARE(error->text(), QStringLiteral("failed"));
    // Removing Message node 20 must also empty the panel that showed it.
    send(QStringLiteral("om 2 {{rn 20}}\n"));
    QTRY_VERIFY(error->text().isEmpty());
}

void TestMainWindow::panelsShowPlainText_data()
{
    // "%1" stands for a red picture on the workstation.
    QTest::addColumn<QString>("markup");
    // Rows with %1 get the path of a red PNG written into a temporary directory, so a rendered
    // picture would leave red pixels.
    QTest::newRow("picture") << QStringLiteral("<img src=\"%1\">");
    QTest::newRow("bold") << QStringLiteral("<b>bold</b>");
    QTest::newRow("picture after text") << QStringLiteral("see <img src=\"%1\" width=\"40\"> here");
    // The red paragraph checks that style markup is not applied either.
    QTest::newRow("paragraph") << QStringLiteral("<p style=\"color:red\">red</p>");
}

void TestMainWindow::panelsShowPlainText()
{
    QFETCH(QString, markup);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture));
    // arg is applied only where a placeholder exists; the other rows are sent as written.
    const QString text = markup.contains(QStringLiteral("%1")) ? markup.arg(picture) : markup;
    QVERIFY(m_App->build(windowTree(windowStyle(10, QStringLiteral("statusBarType"), QStringLiteral("lines3"))), 3));
    QTRY_VERIFY(window()->isVisible());
    // The same text goes to an info message and an error message in one command. omValue keeps the
    // markup's quotes inside the om value.
    send(QStringLiteral("om 1 {{an 1 Message 20 {{text \"%1\"}} {}} {an 1 Message 21 {{type \"error\"} {text \"%1\"}} "
                        "{}}}\n")
             .arg(omValue(text)));
    // The info message comes first in the same command, so it is expected to be in place once the
    // error panel shows the text.
    QTRY_COMPARE(panel(window(), QStringLiteral("ERROR"))->text(), text);
    // The comment is set directly with the same markup, so all three panels are checked the same
    // way.
    static_cast<WindowNode*>(node(1))->statusBar()->setComment(text);
    for (const QString& suffix : {QStringLiteral("INFO"), QStringLiteral("ERROR"), QStringLiteral("COMMENT")}) {
        QLabel* shown = panel(window(), suffix);
        QCOMPARE(shown->text(), text);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QCOMPARE(shownToolTip(shown->toolTip()), text);
        // The grab must show no red, meaning neither the picture nor the red paragraph was
        // rendered; the suffix names the failing panel.
        QVERIFY2(!hasRedPixel(shown->grab().toImage()), qPrintable(suffix));
    }
}

void TestMainWindow::overwriteIndicator()
{
    QVERIFY(m_App->build(windowTree(QString()), 3));
    QLabel* overwrite = panel(window(), QStringLiteral("INSERT"));
    // In insert mode the "OVR" panel is disabled. Toggling into overwrite mode enables it.
    m_App->view().setInsertMode(true);
    QVERIFY(!overwrite->isEnabled());
    m_App->view().toggleInsertMode();
    QVERIFY(overwrite->isEnabled());
}

void TestMainWindow::mdiTypes()
{
    // "{type \"container\"}" goes into the root's attributes, making the root an MDI container
    // whose Window 1 is a child of it.
    QVERIFY(m_App->build(windowTree(QString(), QStringLiteral("{type \"container\"}")), 3));
    auto* root = static_cast<UserInterface*>(node(0));
    QCOMPARE(root->mainWindow()->mdiType(), QStringLiteral("MDI Container"));
    // The same value must also be readable as the "mdiType" property.
    QCOMPARE(root->mainWindow()->property("mdiType").toString(), QStringLiteral("MDI Container"));
    QCOMPARE(static_cast<FMainWindow*>(window())->mdiType(), QStringLiteral("MDI child"));
}

void TestMainWindow::systemMenuEntries_data()
{
    QTest::addColumn<QString>("rootAttributes");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("entries");
    // Only administrators get ChooseFont. Without a system menu the context menu has no entries,
    // or does not open at all.
    const QStringList both{hardCopyEntry, chooseFontEntry};
    QTest::newRow("top level") << QString() << QString() << false << QStringList{hardCopyEntry};
    QTest::newRow("top level, administrator") << QString() << QString() << true << both;
    QTest::newRow("MDI child, administrator") << QStringLiteral("{type \"container\"}") << QString() << true << both;
    QTest::newRow("no system menu") << QString() << windowStyle(10, QStringLiteral("windowSystemMenu"), values::no)
                                    << true << QStringList();
}

void TestMainWindow::systemMenuEntries()
{
    // What the system menu of the window's frame holds elsewhere is found in the window's context menu.
    QFETCH(QString, rootAttributes);
    QFETCH(QString, style);
    QFETCH(bool, admin);
    QFETCH(QStringList, entries);
    // Set before the build, so the window's menu is made with the right rights.
    m_Client->view().setAdmin(admin);
    // Records what is asked of a chooser; HardCopy must ask for a printer.
    ScriptedChooser chooser;
    QVERIFY(m_App->build(windowTree(style, rootAttributes), 3));
    QTRY_VERIFY(window()->isVisible());
    QCOMPARE(contextMenuEntries(window()), entries);
    if (entries.isEmpty())
        return;
    // The entries take no key: the keys belong to the registry.
    QCOMPARE(contextMenuEntries(window(), hardCopyEntry), entries);
    QTRY_COMPARE(chooser.asked().size(), 1);
    QCOMPARE(chooser.asked().first().kind, QStringLiteral("printer"));
    if (!admin)
        return;
    // Choosing ChooseFont records the window among the client's font choices.
    contextMenuEntries(window(), chooseFontEntry);
    QTRY_COMPARE(m_Client->view().fontChoices(), QList<QWidget*>{window()});
}

void TestMainWindow::closeIsAskedNotDone()
{
    QVERIFY(m_App->build(windowTree(QString()), 3));
    QTRY_VERIFY(window()->isVisible());
    // close() must report that the window did not close, and the window stays shown.
    QVERIFY(!window()->close());
    QVERIFY(window()->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
