// On a real X server: a double click in a display array, a drag of a column header, and Down and
// PageDown in a display array, an input array and a Matrix drawn as a table reach the ZRE as the accept
// action, the columns' new tab order and the moves of the current row, after what was typed. Rows that
// the ZRE removes while the user is in them leave the client whole.

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeRoles.h"
#include "fields/records/FTable.h"
#include "fields/records/Matrix.h"
#include "fields/records/Table.h"
#include "fields/records/TableModel.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
QList<TestColumn> orderedColumns()
{
    QList<TestColumn> columns = threeColumns();
    for (int k = 0; k < columns.size(); ++k)
        columns[k].columnAttributes = QStringLiteral("{tabIndex \"%1\"}").arg(k + 1);
    return columns;
}

// A table of 50 rows paged by 5, held at the height of its page, current on the page's last row.
QString pagedTable(const QString& dialogType)
{
    return tableNode(
        QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"%1\"} {size \"50\"} {offset \"0\"} "
                       "{pageSize \"5\"} {wantFixedPageSize \"1\"} {currentRow \"4\"} {currentColumn \"0\"}")
            .arg(dialogType),
        threeColumns(), 7);
}

// An input-array Matrix of 50 rows paged by 5, current on the page's last row.
QString pagedMatrix()
{
    return matrixNode(QStringLiteral("{active \"1\"} {dialogType \"InputArray\"} {size \"50\"} {offset \"0\"} "
                                     "{pageSize \"5\"} {currentRow \"4\"}"),
                      5);
}
} // namespace

class TestTableX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void doubleClickPerformsAccept();
    void headerDragSendsTabOrder();
    void keysMoveTheCurrentRow_data();
    void keysMoveTheCurrentRow();
    void rowsRemovedUnderTheUser_data();
    void rowsRemovedUnderTheUser();

private:
    bool build(const QString& table);
    FTable* widget() const;
    QString drainEvents();

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestTableX11::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
}

void TestTableX11::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestTableX11::build(const QString& table)
{
    if (!m_App->build(fieldTree(table), 3))
        return false;
    // A Matrix in steps shows its rows in its parent's widget.
    const auto shown = [this] { return widget() ? widget() : m_App->node(3)->widget(); };
    if (!QTest::qWaitFor([shown] { return shown() && shown()->isVisible(); }, FakeZre::defaultTimeout)
        || !QTest::qWaitForWindowExposed(shown()->window()) || !XInput::activate(shown()))
        return false;
    drainEvents();
    return true;
}

FTable* TestTableX11::widget() const
{
    if (const auto* matrix = dynamic_cast<Matrix*>(m_App->node(3)))
        return matrix->table();
    const auto* table = dynamic_cast<Table*>(m_App->node(3));
    return table ? table->table() : nullptr;
}

QString TestTableX11::drainEvents()
{
    QString all;
    for (int serial = 100;; ++serial) {
        const QString sent = m_App->zre().readEvent(500);
        if (sent.isEmpty())
            return all;
        all += sent;
        m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(serial));
    }
}

void TestTableX11::doubleClickPerformsAccept()
{
    QVERIFY(build(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                           "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                            orderedColumns(), 7)));
    m_App->zre().sendCommand(QStringLiteral(
        "om 1 {{an 1 Dialog 60 {{active \"1\"}} {{Action 61 {{name \"accept\"} {active \"1\"}} {}}}}}\n"));
    QTRY_VERIFY(m_App->view().actionRegistry().findAction(keyWords::accept));
    drainEvents();
    const QPoint cell = widget()->visualRect(widget()->tableModel()->index(1, 1)).center();
    QVERIFY(XInput::click(widget()->viewport(), cell, 1, 2));
    const QString sent = drainEvents();
    QVERIFY2(sent.contains(QStringLiteral("{ ActionEvent 0 { { idRef \"61\"} } }")), qPrintable(sent));
}

void TestTableX11::headerDragSendsTabOrder()
{
    QVERIFY(build(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                           "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                            orderedColumns(), 7)));
    QHeaderView* header = widget()->horizontalHeader();
    const int y = header->height() / 2;
    const QPoint from = header->mapToGlobal(QPoint(header->sectionViewportPosition(3) + 10, y));
    const QPoint to = header->mapToGlobal(QPoint(header->sectionViewportPosition(1) + 3, y));
    const auto at = [](const QPoint& point) {
        return QStringList{QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
    };
    QVERIFY(XInput::run(at(from)));
    QVERIFY(XInput::run({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QVERIFY(XInput::run(at(from - QPoint(20, 0))));
    QVERIFY(XInput::run(at(to)));
    QVERIFY(XInput::run({QStringLiteral("mouseup"), QStringLiteral("1")}));
    XInput::settle();
    QTRY_COMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    const QString sent = drainEvents();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"12\" } { tabIndex \"1\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"10\" } { tabIndex \"2\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"11\" } { tabIndex \"3\" }")), qPrintable(sent));
}

void TestTableX11::keysMoveTheCurrentRow_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("offset");
    // The node that the cursor of the edited row goes to: the table's column, or the Matrix.
    QTest::addColumn<int>("cursorOwner");
    // From row 4, the last row of the page at offset 0.
    QTest::newRow("display array: Down past the last visible row")
        << pagedTable(QStringLiteral("DisplayArray")) << QString() << QStringLiteral("Down") << 5 << 1 << 0;
    QTest::newRow("display array: PageDown")
        << pagedTable(QStringLiteral("DisplayArray")) << QString() << QStringLiteral("Next") << 8 << 4 << 0;
    QTest::newRow("input array: Down past the last visible row")
        << pagedTable(QStringLiteral("InputArray")) << QStringLiteral("zz") << QStringLiteral("Down") << 5 << 1 << 10;
    QTest::newRow("input array: PageDown")
        << pagedTable(QStringLiteral("InputArray")) << QStringLiteral("zz") << QStringLiteral("Next") << 8 << 4 << 10;
    QTest::newRow("matrix: Down past the last visible row")
        << pagedMatrix() << QStringLiteral("zz") << QStringLiteral("Down") << 5 << 1 << 3;
    QTest::newRow("matrix: PageDown") << pagedMatrix() << QStringLiteral("zz") << QStringLiteral("Next") << 8 << 4 << 3;
}

void TestTableX11::keysMoveTheCurrentRow()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(int, offset);
    QFETCH(int, cursorOwner);
    QVERIFY(build(list));
    // The ZRE's dialog brings the row moves with their keys (DOWN, NEXT).
    m_App->zre().sendCommand(QStringLiteral("om 1 {{an 1 Dialog 60 {{active \"1\"}} {}}}\n"));
    QTRY_VERIFY(m_App->view().actionRegistry().findAction(keyWords::nextpage));
    drainEvents();
    const auto* rows = nodeRole<RecordListRole>(m_App->node(3));
    QVERIFY(rows);
    QString shown;
    int cursor = 0;
    if (!typed.isEmpty()) {
        // The cell editor of the current row has the keyboard focus.
        QTRY_VERIFY(rows->currentEditorWidget() && rows->currentEditorWidget()->hasFocus());
        auto* editor = qobject_cast<QLineEdit*>(rows->currentEditorWidget());
        QVERIFY(editor);
        QVERIFY(XInput::type(typed));
        shown = editor->text();
        cursor = editor->cursorPosition();
        QVERIFY2(shown.contains(typed), qPrintable(shown));
    }
    QVERIFY(XInput::keys({key}));
    const QString sent = drainEvents();
    const qsizetype move = sent.indexOf(QStringLiteral("{ currentRow \"%1\" }").arg(row));
    QVERIFY2(move >= 0, qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"%1\" }").arg(offset)), qPrintable(sent));
    if (!typed.isEmpty()) {
        // What the cell shows goes first, with its cursor.
        const qsizetype value = sent.indexOf(QStringLiteral("{ idRef \"104\" } { value \"%1\" }").arg(shown));
        QVERIFY2(value >= 0 && value < move, qPrintable(sent));
        // The cursor goes in the event of its owner, among the owner's other changes.
        const QRegularExpression cursorEvent(
            QStringLiteral("\\{ idRef \"%1\" \\}( \\{ \\w+ \"\\d*\" \\})* \\{ cursor \"%2\" \\}")
                .arg(cursorOwner)
                .arg(cursor));
        QVERIFY2(sent.contains(cursorEvent), qPrintable(sent));
    }
}

void TestTableX11::rowsRemovedUnderTheUser_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("removal");
    // Three rows, the first current.
    const QString attributes = QStringLiteral("{active \"1\"} {dialogType \"InputArray\"} {size \"3\"} "
                                              "{offset \"0\"} {pageSize \"3\"}");
    const QString first = attributes + QStringLiteral(" {currentRow \"0\"}");
    const QString matrix = matrixNode(first, 3);
    const QString checkBoxes = matrixNode(first, 3, QStringLiteral("CheckBox"));
    const QString stepped = matrixNode(first + QStringLiteral(" {stepY \"2\"}"), 3);
    const QString table =
        tableNode(QStringLiteral("{tabName \"t1\"} %1 {currentColumn \"0\"}").arg(first), threeColumns(), 3);
    const QString currentRow = QStringLiteral("{rn 100}");
    QTest::newRow("matrix, focused, current row") << matrix << true << currentRow;
    QTest::newRow("matrix, focused, another row") << matrix << true << QStringLiteral("{rn 101}");
    QTest::newRow("matrix, not focused, current row") << matrix << false << currentRow;
    QTest::newRow("matrix, focused, every row")
        << matrix << true << QStringLiteral("{rn 100} {rn 101} {rn 102} {un 3 {{size \"0\"}}}");
    // The runtime shrinks the page while the user is on its last row.
    QTest::newRow("matrix, focused, page shrinks")
        << matrixNode(attributes + QStringLiteral(" {currentRow \"2\"}"), 3) << true
        << QStringLiteral("{un 3 {{pageSize \"1\"} {size \"1\"} {currentRow \"0\"}}} {rn 102} {rn 101}");
    QTest::newRow("matrix of check boxes, focused, current row") << checkBoxes << true << currentRow;
    QTest::newRow("matrix in steps, focused, current row") << stepped << true << currentRow;
    QTest::newRow("table, focused, current row") << table << true << QStringLiteral("{rn 100} {rn 200} {rn 300}");
    QTest::newRow("table, focused, current cell") << table << true << currentRow;
}

// The runtime removes rows of the record list that the user is in: the client lives, the user types on and
// the runtime is answered.
void TestTableX11::rowsRemovedUnderTheUser()
{
    QFETCH(QString, list);
    QFETCH(bool, focused);
    QFETCH(QString, removal);
    // Said before anything can end the program, so that a crash names its row.
    qInfo("rows removed: %s", QTest::currentDataTag());
    QVERIFY(build(
        list
        + formField(4, QStringLiteral("o"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString(), 12)));
    m_App->zre().sendCommand(
        QStringLiteral("om 1 {{an 1 Dialog 60 {{active \"1\"}} {}} {un 0 {{focus \"%1\"}}}}\n").arg(focused ? 3 : 4));
    QTRY_VERIFY(m_App->view().actionRegistry().findAction(keyWords::nextpage));
    drainEvents();
    if (focused) {
        const auto* rows = nodeRole<RecordListRole>(m_App->node(3));
        QTRY_VERIFY(rows->currentEditorWidget() && rows->currentEditorWidget()->hasFocus());
        QVERIFY(XInput::type(QStringLiteral("zz")));
    }
    m_App->zre().sendCommand(QStringLiteral("om 2 {%1 {un 0 {{testMark \"removed\"}}}}\n").arg(removal));
    QTRY_COMPARE(m_App->node(0)->attribute(QStringLiteral("testMark")), QStringLiteral("removed"));
    // The table lays out its rows again from a timer.
    QTest::qWait(300);
    QVERIFY(XInput::type(QStringLiteral("yy")));
    QVERIFY(XInput::keys({QStringLiteral("Down")}));
    drainEvents();
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = drainEvents();
    QVERIFY2(sent.contains(QStringLiteral("{ ActionEvent 0 { { idRef \"9\"} } }")), qPrintable(sent));
}

QTEST_MAIN(TestTableX11)
#include "tst_table_x11.moc"
