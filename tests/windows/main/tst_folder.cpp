// Folders and pages through the fake runtime system: choosing a tab performs
// the page's action or moves the focus to the page's first field, clicks wait
// for the ZRE's answer, hidden pages leave the folder and a focused field
// brings its pages forward.

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "core/tree/NodeRoles.h"
#include "tests/support/TemporarySettings.h"
#include "tests/windows/WindowsTestSupport.h"
#include "tests/windows/main/WindowTestNodes.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/Folder.h"
#include "windows/main/PageNode.h"
#include "windows/main/WindowNode.h"

namespace {
QString field(int id, int tabIndex, const QString& active = QStringLiteral("1"), int row = 0)
{
    return QStringLiteral("{Entry %1 {{tabIndex \"%2\"} {active \"%3\"} {posY \"%4\"}} {}}")
        .arg(id)
        .arg(tabIndex)
        .arg(active)
        .arg(row);
}

// Folder 3 with the pages "One" (4), "Two" (6), "Three" (8, with the action "pg") and "Four" (16); the
// focus is on field 11 of page "One"; Dialog 20 holds the action "pg" (21).
QString folderTree()
{
    const QString one = QStringLiteral("{Page 4 {{text \"One\"}} {{Grid 5 {} {%1}}}}").arg(field(11, 1));
    const QString two =
        QStringLiteral("{Page 6 {{text \"Two\"}} {{Grid 7 {} {%1 %2 %3 {Grid 19 {{active \"0\"} "
                       "{posY \"3\"}} {%4}} {Folder 30 {{posY \"4\"}} {{Page 31 {{text \"Inner\"}} "
                       "{{Grid 32 {} {%5}}}} {Page 33 {{text \"Inner two\"}} {{Grid 34 {} {%6}}}}}}}}}}")
            .arg(field(12, 5), field(13, 3, QStringLiteral("1"), 1), field(14, 1, QStringLiteral("0"), 2), field(22, 0),
                 field(35, 50), field(36, 60));
    const QString three =
        QStringLiteral("{Page 8 {{text \"Three\"} {action \"pg\"}} {{Grid 9 {} {%1}}}}").arg(field(15, 1));
    const QString four = QStringLiteral("{Page 16 {{text \"Four\"}} {{Grid 17 {} {%1}}}}").arg(field(18, 10000));
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} {focus \"11\"} "
                          "{fieldSelection \"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Folder 3 {} "
                          "{%1 %2 %3 %4}}}} {Dialog 20 {{active \"1\"}} {{Action 21 {{name \"pg\"} {active "
                          "\"1\"}} {}}}}}}}}}\n")
        .arg(one, two, three, four);
}
// Folder 3 with the pages "One" (4, field 11 focused) and "Rows" (6), which holds the record list 40, an
// input array paged from row 10, its current row 12: the values 44 to 48 stand for rows 10 to 14.
QString listFolderTree(const QString& list)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} {focus \"11\"}} "
                          "{{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Folder 3 {} {{Page 4 {{text "
                          "\"One\"}} {{Grid 5 {} {%1}}}} {Page 6 {{text \"Rows\"}} {{Grid 7 {} {%2}}}}}}}}}}}}}\n")
        .arg(field(11, 1), list);
}

QString pagedValues()
{
    QString values;
    for (int row = 0; row < 5; ++row)
        values += QStringLiteral("{Value %1 {{value \"v%2\"}} {}}").arg(44 + row).arg(10 + row);
    return values;
}

const QString pagedList = QStringLiteral("{active \"1\"} {dialogType \"Input\"} {size \"50\"} {offset \"10\"} "
                                         "{pageSize \"5\"} {currentRow \"12\"}");

// The list is a Table with one column (41).
QString tableInFolder()
{
    return listFolderTree(QStringLiteral("{Table 40 {{tabName \"t\"} %1 {currentColumn \"0\"}} "
                                         "{{TableColumn 41 {{colName \"a\"} {tabIndex \"1\"} {active \"1\"}} "
                                         "{{Edit 42 {{width \"5\"}} {}} {ValueList 43 {} {%2}}}}}}")
                              .arg(pagedList, pagedValues()));
}

// The list is a Matrix drawn as a one-column table.
QString matrixInFolder()
{
    return listFolderTree(QStringLiteral("{Matrix 40 {{colName \"a\"} {tabIndex \"1\"} %1} {{Edit 42 {{width "
                                         "\"5\"}} {}} {ValueList 43 {} {%2}}}}")
                              .arg(pagedList, pagedValues()));
}
} // namespace

class TestFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tabFocusesLowestTabIndex_data();
    void tabFocusesLowestTabIndex();
    void tabWithActionSendsIt();
    void clicksWaitForTheAnswer();
    void hiddenPagesLeaveTheFolder();
    void focusBringsPagesForward();
    void tabEntersListAtItsCurrentRow_data();
    void tabEntersListAtItsCurrentRow();

private:
    Node* node(int id) const { return m_App->node(id); }
    Folder* folder(int id = 3) const { return static_cast<Folder*>(node(id)); }
    QWidget* focusWidget() const { return static_cast<WindowNode*>(node(1))->mainWindow()->focusWidget(); }
    // The tab whose page the user sees (the tab bar alone may show another), or -1.
    int shownTab(int id = 3) const
    {
        const QTabWidget* tabs = folder(id)->tabWidget();
        const QWidget* page = tabs->currentWidget();
        return page && page->isVisible() ? tabs->indexOf(page) : -1;
    }
    void clickTab(int index)
    {
        QTabBar* bar = folder()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    QString nextEvents() { return m_App->nextEvents(); }

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
};

void TestFolder::initTestCase()
{
    wireLayersOnce();
    registerWindowTestNodes();
}

void TestFolder::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    QVERIFY(m_App->build(folderTree(), 21));
    QTRY_VERIFY(node(1)->widget()->isVisible());
    QTRY_VERIFY(folder()->isReady());
    QCOMPARE(folder()->tabWidget()->count(), 4);
    QCOMPARE(folder()->tabWidget()->currentIndex(), 0);
    EntryField::entered().clear();
}

void TestFolder::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

void TestFolder::tabFocusesLowestTabIndex_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("first");
    // Inactive fields and fields in an inactive container are passed over; nested fields count.
    QTest::newRow("lowest of 5 and 3") << 1 << 13;
    QTest::newRow("tabIndex 10000") << 3 << 18;
}

void TestFolder::tabFocusesLowestTabIndex()
{
    QFETCH(int, tab);
    QFETCH(int, first);
    clickTab(tab);
    QCOMPARE(shownTab(), tab);
    QCOMPARE(EntryField::entered(), QStringList{QStringLiteral("%1@0").arg(first)});
    QCOMPARE(focusWidget(), node(first)->widget());
    QVERIFY(m_App->zre().readAvailable(0).isEmpty());
}

void TestFolder::tabWithActionSendsIt()
{
    QWidget* before = focusWidget();
    clickTab(2);
    QCOMPARE(shownTab(), 2);
    QCOMPARE(nextEvents(), QStringLiteral("{ ActionEvent 0 { { idRef \"21\"} } } "));
    // The focus stays where the ZRE put it; the ZRE decides where it goes next.
    QVERIFY(EntryField::entered().isEmpty());
    QCOMPARE(focusWidget(), before);
}

void TestFolder::clicksWaitForTheAnswer()
{
    clickTab(2);
    QCOMPARE(nextEvents(), QStringLiteral("{ ActionEvent 0 { { idRef \"21\"} } } "));
    // No answer yet: the click does nothing and the tab does not change.
    clickTab(1);
    QCOMPARE(shownTab(), 2);
    QVERIFY(EntryField::entered().isEmpty());
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{sequence \"1\"}}}}\n"));
    QTRY_COMPARE(node(0)->attribute(QStringLiteral("sequence")), QStringLiteral("1"));
    clickTab(1);
    QCOMPARE(shownTab(), 1);
}

void TestFolder::hiddenPagesLeaveTheFolder()
{
    QWidget* tabs = folder()->tabWidget();
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 6 {{hidden \"1\"}}} {un 8 {{hidden \"1\"}}} {un 16 {{hidden "
                                            "\"1\"}}}}\n"));
    QTRY_COMPARE(folder()->tabWidget()->count(), 1);
    QVERIFY(tabs->isVisible());
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 4 {{hidden \"1\"}}}}\n"));
    QTRY_COMPARE(folder()->tabWidget()->count(), 0);
    QVERIFY(!tabs->isVisible());
    // A page that comes back brings the folder back, as its only and current tab.
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 8 {{hidden \"0\"}}}}\n"));
    QTRY_COMPARE(folder()->tabWidget()->count(), 1);
    QVERIFY(tabs->isVisible());
    QCOMPARE(folder()->tabWidget()->currentWidget(), node(8)->widget());
    QCOMPARE(folder()->tabWidget()->tabText(0), QStringLiteral("Three"));
}

void TestFolder::focusBringsPagesForward()
{
    // The field lies on the inner folder's second page inside the outer folder's second page.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"36\"}}}}\n"));
    QTRY_COMPARE(focusWidget(), node(36)->widget());
    QCOMPARE(shownTab(), 1);
    QCOMPARE(shownTab(30), 1);
    // Bringing the pages forward is not choosing them: nothing goes to the ZRE.
    QVERIFY(EntryField::entered().isEmpty());
    QVERIFY(m_App->zre().readAvailable(100).isEmpty());
}

void TestFolder::tabEntersListAtItsCurrentRow_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QStringList>("asked");
    const QStringList row{QStringLiteral("{ idRef \"40\" }"), QStringLiteral("{ currentRow \"12\" }")};
    QTest::newRow("table") << tableInFolder() << row + QStringList{QStringLiteral("{ currentColumn \"0\" }")};
    QTest::newRow("matrix") << matrixInFolder() << row;
}

void TestFolder::tabEntersListAtItsCurrentRow()
{
    QFETCH(QString, tree);
    QFETCH(QStringList, asked);
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    QVERIFY(m_App->build(tree, 48));
    QTRY_VERIFY(node(1)->widget()->isVisible());
    QTRY_VERIFY(folder()->isReady());
    // Whatever the list told the ZRE while it was built is answered first: clicks wait for answers.
    for (int serial = 1; !m_App->zre().readEvent(300).isEmpty(); ++serial)
        m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(serial));
    clickTab(1);
    QCOMPARE(shownTab(), 1);
    // The value of the current row, not of the row its number names on the page, tells the ZRE.
    const QString sent = nextEvents();
    for (const QString& part : asked)
        QVERIFY2(sent.contains(part), qPrintable(sent));
    QCOMPARE(m_App->view().focusNode(), node(11));
    // The ZRE moves the focus there: the current row is edited.
    m_App->zre().sendCommand(QStringLiteral("om 20 {{un 0 {{focus \"40\"}}}}\n"));
    const auto* list = nodeRole<RecordListRole>(node(40));
    QVERIFY(list);
    QTRY_VERIFY(list->currentEditorWidget());
    QCOMPARE(list->currentValueNode(), node(46));
    QTRY_COMPARE(focusWidget(), list->currentEditorWidget());
    QCOMPARE(qobject_cast<QLineEdit*>(list->currentEditorWidget())->text(), QStringLiteral("v12"));
}

QTEST_MAIN(TestFolder)
#include "tst_folder.moc"
