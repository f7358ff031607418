// On a real X server: a double click in a display array and a drag of a column header reach the ZRE
// as the accept action and as the columns' new tab order.

#include <QHeaderView>
#include <QTest>

#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "fields/records/FTable.h"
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
} // namespace

class TestTableX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void doubleClickPerformsAccept();
    void headerDragSendsTabOrder();

private:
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
    const QString table = tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                                   "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                                    orderedColumns(), 7);
    QVERIFY(m_App->build(fieldTree(table), 3));
    QTRY_VERIFY(widget() && widget()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(widget()->window()));
    QVERIFY(XInput::activate(widget()));
    drainEvents();
}

void TestTableX11::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

FTable* TestTableX11::widget() const
{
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

QTEST_MAIN(TestTableX11)
#include "tst_table_x11.moc"
