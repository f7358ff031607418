// Right clicks on a real X server: every kind of field and widget, with and without the focus, empty and
// filled, opens at most a menu that Escape closes, and the client goes on answering its runtime. A click
// that ends the client ends this program: the row that was running is the last one announced.

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/base/FieldKinds.h"
#include "tests/fields/base/PopupWatch.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
// How long a menu that the test's closer takes away may stay open.
constexpr int popupTimeout = 20000;

QString value(int id, const QString& text)
{
    return QStringLiteral("{un %1 {{value \"%2\"}}}").arg(id).arg(text);
}

// Grid 5 holds what is clicked and the field 4 that has the focus while the clicked one has not.
QString tree(const QString& clicked)
{
    const QString other = QStringLiteral("{FormField 4 {{colName \"o\"} {active \"1\"}} {{Edit 104 {{posY \"8\"} "
                                         "{posX \"0\"} {width \"12\"}} {}}}}");
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"4\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {%1 %2}}}} {Dialog 60 {{active \"1\"}} {{Action 61 {{name \"save\"} "
                          "{text \"Save\"} {active \"1\"}} {}}}}}} {Action 9 {{name \"accept\"}} {}}}}}\n")
        .arg(clicked, other);
}
} // namespace

class TestRightClickX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void everyWidget_data();
    void everyWidget();

private:
    // Sends the changes with the focus on the node and waits until the client ran them.
    bool moveTo(int focus, const QString& changes);

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
    int m_Command = 1;
};

void TestRightClickX11::initTestCase()
{
    wireLayersOnce();
}

void TestRightClickX11::init()
{
    // Said before anything can end the program, so that a crash names its row.
    qInfo("right clicks on %s", QTest::currentDataTag());
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
}

void TestRightClickX11::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

void TestRightClickX11::everyWidget_data()
{
    QTest::addColumn<QString>("clicked");
    // The node whose widget is clicked.
    QTest::addColumn<int>("target");
    // The widget has a part of its own at its right end (a button, an arrow) that is clicked too.
    QTest::addColumn<bool>("rightEnd");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("emptied");
    const QStringList withButtons{QStringLiteral("ButtonEdit"), QStringLiteral("DateEdit"), QStringLiteral("ComboBox"),
                                  QStringLiteral("RipFIELD_BMP"), QStringLiteral("RipCOMBO")};
    for (const FieldKind& kind : everyFieldKind())
        QTest::newRow(kind.name) << fieldOfKind(kind, 3, 0) << 3 << withButtons.contains(kind.tag)
                                 << value(3, kind.filled) << value(3, QString());

    const QString table = tableNode(QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"InputArray\"} "
                                                   "{size \"2\"} {offset \"0\"} {pageSize \"3\"} {currentRow \"0\"} "
                                                   "{currentColumn \"0\"}"),
                                    threeColumns(), 2);
    QTest::newRow("Table") << table << 3 << false << value(100, QStringLiteral("a")) << value(100, QString());
    QList<TestColumn> choices = threeColumns();
    choices[0].decorationTag = QStringLiteral("ComboBox");
    choices[1].decorationTag = QStringLiteral("CheckBox");
    QTest::newRow("Table of choices") << tableNode(
        QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"InputArray\"} {size \"2\"} "
                       "{offset \"0\"} {pageSize \"3\"} {currentRow \"0\"} {currentColumn \"0\"}"),
        choices, 2) << 3 << false << value(200, QStringLiteral("1"))
                                      << value(200, QString());
    QTest::newRow("Table, display array")
        << tableNode(QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"DisplayArray\"} {size \"2\"} "
                                    "{offset \"0\"} {pageSize \"3\"} {currentRow \"0\"}"),
                     threeColumns(), 2)
        << 3 << false << QStringLiteral("{un 3 {{size \"2\"}}}") << QStringLiteral("{un 3 {{size \"0\"}}}");
    const QString matrix = QStringLiteral("{active \"1\"} {dialogType \"InputArray\"} {size \"3\"} {offset \"0\"} "
                                          "{pageSize \"3\"} {currentRow \"0\"}");
    QTest::newRow("Matrix") << matrixNode(matrix, 3) << 3 << false << value(100, QStringLiteral("x"))
                            << value(100, QString());
    QTest::newRow("Matrix of combo boxes") << matrixNode(matrix, 3, QStringLiteral("ComboBox"), QString(), cityItems())
                                           << 3 << false << value(100, QStringLiteral("ber")) << value(100, QString());
    QTest::newRow("Matrix of check boxes") << matrixNode(matrix, 3, QStringLiteral("CheckBox")) << 3 << false
                                           << value(100, QStringLiteral("1")) << value(100, QString());
    QTest::newRow("Matrix in steps") << matrixNode(matrix + QStringLiteral(" {stepY \"2\"}"), 3) << 100 << false
                                     << value(100, QStringLiteral("x")) << value(100, QString());

    QTest::newRow("ScrollGrid")
        << QStringLiteral("{ScrollGrid 3 {{active \"1\"} {currentRow \"0\"} {offset \"0\"} {pageSize \"2\"} "
                          "{size \"5\"} {posY \"0\"}} {%1}}")
               .arg(fieldOfKind(fieldKindNamed("Edit"), 30, 0))
        << 3 << false << value(30, QStringLiteral("text")) << value(30, QString());
    QTest::newRow("HLine") << QStringLiteral("{HLine 3 {{posX \"0\"} {posY \"0\"} {gridWidth \"10\"}} {}}") << 3
                           << false << QString() << QString();

    const QString label = QStringLiteral("{Label 3 {{posY \"0\"} {posX \"0\"} {gridWidth \"10\"}} {}}");
    QTest::newRow("Label") << label << 3 << false << QStringLiteral("{un 3 {{text \"Name\"}}}")
                           << QStringLiteral("{un 3 {{text \"\"}}}");
    QTest::newRow("Button") << QStringLiteral("{Button 3 {{name \"save\"} {posY \"0\"} {posX \"0\"}} {}}") << 3 << false
                            << QStringLiteral("{un 3 {{text \"Save\"}}}") << QStringLiteral("{un 3 {{text \"\"}}}");
    QTest::newRow("Group") << QStringLiteral("{Group 3 {{text \"Group\"} {posY \"0\"} {gridWidth \"20\"} "
                                             "{gridHeight \"4\"}} {}}")
                           << 3 << false << QStringLiteral("{an 3 Label 30 {{text \"Inside\"}} {}}")
                           << QStringLiteral("{rn 30}");
    QTest::newRow("Folder") << QStringLiteral("{Folder 3 {{posY \"0\"}} {{Page 30 {{text \"One\"}} {}}}}") << 3 << false
                            << QStringLiteral("{an 3 Page 31 {{text \"Two\"}} {}}") << QStringLiteral("{rn 31}");
    QTest::newRow("Canvas") << QStringLiteral("{Canvas 3 {{width \"20\"} {height \"5\"}} {}}") << 3 << false
                            << QStringLiteral("{an 3 CanvasRectangle 30 {{startX \"0\"} {startY \"0\"} "
                                              "{endX \"900\"} {endY \"900\"} {fillColor \"blue\"}} {}}")
                            << QStringLiteral("{rn 30}");
}

bool TestRightClickX11::moveTo(int focus, const QString& changes)
{
    // The root's mark tells when the command ran.
    const QString mark = QString::number(++m_Command);
    m_App->zre().sendCommand(
        QStringLiteral("om %1 {{un 0 {{focus \"%2\"} {testMark \"%1\"}}} %3}\n").arg(mark).arg(focus).arg(changes));
    return QTest::qWaitFor([this, mark] { return m_App->node(0)->attribute(QStringLiteral("testMark")) == mark; },
                           FakeZre::defaultTimeout);
}

void TestRightClickX11::everyWidget()
{
    QFETCH(QString, clicked);
    QFETCH(int, target);
    QFETCH(bool, rightEnd);
    QFETCH(QString, filled);
    QFETCH(QString, emptied);
    QVERIFY(m_App->build(tree(clicked), 4));
    QWidget* window = m_App->node(1)->widget();
    QVERIFY(QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(XInput::activate(window));
    PopupWatch close([](QObject* open) { static_cast<QWidget*>(open)->close(); });
    struct State
    {
        const char* name;
        int focus;
        const QString& changes;
    };
    const State states[] = {{"without focus, empty", 4, emptied},
                            {"without focus, filled", 4, filled},
                            {"with focus, filled", 3, filled},
                            {"with focus, empty", 3, emptied}};
    for (const State& state : states) {
        QVERIFY2(moveTo(state.focus, state.changes), state.name);
        QWidget* widget = m_App->node(target) ? m_App->node(target)->widget() : nullptr;
        QVERIFY2(widget && widget->isVisible(), state.name);
        const int middle = widget->height() / 2;
        QList<QPoint> points{QPoint(widget->width() / 2, middle)};
        if (rightEnd)
            points.append(QPoint(widget->width() - 4, middle));
        for (const QPoint at : points) {
            const QPoint global = widget->mapToGlobal(at);
            QVERIFY2(XInput::run({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                                  QStringLiteral("click"), QStringLiteral("3")}),
                     state.name);
            // The window system may take seconds to show and take away a menu on a busy machine.
            // A press on the current RipCOMBO opens its list, with any button: what is still open closes.
            QVERIFY2(QTest::qWaitFor(
                         [] {
                             if (QWidget* open = QApplication::activePopupWidget())
                                 open->close();
                             return !QApplication::activePopupWidget();
                         },
                         popupTimeout),
                     state.name);
        }
    }
    // Every field and widget offers a menu somewhere.
    QVERIFY(close.seen() > 0);
    QVERIFY(actionGoesThrough(*m_App, 9));
}

QTEST_MAIN(TestRightClickX11)
#include "tst_rightclick_x11.moc"
