// On a real X server: a double click in a display array, a drag of a column header, and Down and
// PageDown in a display array, an input array and a Matrix drawn as a table reach the ZRE as the accept
// action, the columns' new tab order and the moves of the current row, after what was typed.

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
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
    if (!QTest::qWaitFor([this] { return widget() && widget()->isVisible(); }, FakeZre::defaultTimeout)
        || !QTest::qWaitForWindowExposed(widget()->window()) || !XInput::activate(widget()))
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

QTEST_MAIN(TestTableX11)
#include "tst_table_x11.moc"
