// Menus and pop-ups on a real X server whose tree changes while they are open: while a field's context
// menu, a calendar, a combo box's list or a drag of text is open, the runtime removes the field, or its
// window, or closes its connection; while the menu of a table cell's editor is open, it moves the table's
// current cell. The client lives, what is still open closes with Escape and the runtime is answered. A
// change that ends the client ends this program: the row that was running is the last one announced.
// The runtime also removes the decoration alone of a table column or a Matrix whose cell editor has the
// focus: after the list of a combo box was opened and closed, or while the editor's menu is open.

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "core/tree/NodeRoles.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "fields/choice/FComboBox.h"
#include "fields/edit/FDateEdit.h"
#include "fields/edit/FToolButton.h"
#include "fields/records/FTable.h"
#include "fields/records/Table.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/base/FieldKinds.h"
#include "tests/fields/base/PopupWatch.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"
#include "windows/main/FScrollView.h"
#include "windows/main/FormNode.h"

namespace {
enum class Change { RemoveField, RemoveWindow, CloseConnection };
// What was opened on a cell editor before its decoration goes.
enum class Opened { Nothing, ListBefore, CellMenu };

const std::pair<const char*, Change> changes[] = {{"field removed", Change::RemoveField},
                                                  {"window removed", Change::RemoveWindow},
                                                  {"connection closed", Change::CloseConnection}};

// Window 1 holds Grid 5 with the given widgets and the Dialog 60 with an action for the menus.
QString tree(const QString& widgets, int focus)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"%1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {%2}}}} {Dialog 60 {{active \"1\"}} {{Action 61 {{name \"save\"} "
                          "{text \"Save\"} {active \"1\"}} {}}}}}} {Action 9 {{name \"accept\"}} {}}}}}\n")
        .arg(focus)
        .arg(widgets);
}

QString inputTable()
{
    return tableNode(QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"InputArray\"} {size \"3\"} "
                                    "{offset \"0\"} {pageSize \"3\"} {currentRow \"0\"} {currentColumn \"0\"}"),
                     threeColumns(), 3);
}

QString inputMatrix()
{
    return matrixNode(QStringLiteral("{active \"1\"} {dialogType \"InputArray\"} {size \"3\"} {offset \"0\"} "
                                     "{pageSize \"3\"} {currentRow \"0\"}"),
                      3);
}
} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Opened)

class TestPopupChangesX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fieldMenu_data();
    void fieldMenu();
    void cellMenu_data();
    void cellMenu();
    void otherMenu_data();
    void otherMenu();
    void fieldPopup_data();
    void fieldPopup();
    void decorationRemoved_data();
    void decorationRemoved();

private:
    bool show(const QString& widgets, int focus);
    // Shows the record list (id 3) with the focus and answers what the client sends; null when it did not show.
    const RecordListRole* showList(const QString& list);
    // Sends the changes with a mark on the root; ran() tells when the client ran them.
    void send(const QString& changes);
    bool ran() const;
    // The command or the disconnection that makes the change, and whether it took effect.
    void startChange(Change change, int fieldId);
    bool changed(Change change, int fieldId) const;
    // Runs `open`; once that opened a pop-up that `find` finds, the change is made from inside the
    // pop-up's loop, and `close` (else Escape) then closes what is still open. Says what went wrong: that
    // nothing opened, that the change did not take place or that something stayed open; else empty.
    QString changeWhileOpen(const std::function<bool()>& open, const std::function<void()>& change,
                            const std::function<bool()>& isChanged,
                            const PopupWatch::Finder& find = PopupWatch::activePopup,
                            const std::function<void()>& close = nullptr);
    // The client is whole: the runtime of a changed tree is answered, a closed connection is gone.
    bool clientAnswers(Change change);

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
    QPointer<ControllerVM> m_Controller;
    int m_Command = 1;
};

void TestPopupChangesX11::initTestCase()
{
    wireLayersOnce();
}

void TestPopupChangesX11::init()
{
    // Said before anything can end the program, so that a crash names its row.
    qInfo("%s: %s", QTest::currentTestFunction(), QTest::currentDataTag());
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
    m_Controller = m_App->controller();
}

void TestPopupChangesX11::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestPopupChangesX11::show(const QString& widgets, int focus)
{
    if (!m_App->build(tree(widgets, focus), 9))
        return false;
    QWidget* window = m_App->node(1)->widget();
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout)
           && QTest::qWaitForWindowExposed(window) && XInput::activate(window);
}

const RecordListRole* TestPopupChangesX11::showList(const QString& list)
{
    if (!show(list, 3))
        return nullptr;
    drainEvents(m_App->zre());
    return nodeRole<RecordListRole>(m_App->node(3));
}

void TestPopupChangesX11::send(const QString& changes)
{
    ++m_Command;
    m_App->zre().sendCommand(
        QStringLiteral("om %1 {%2 {un 0 {{testMark \"%1\"}}}}\n").arg(QString::number(m_Command), changes));
}

bool TestPopupChangesX11::ran() const
{
    const Node* root = m_App->node(0);
    return root && root->attribute(QStringLiteral("testMark")) == QString::number(m_Command);
}

void TestPopupChangesX11::startChange(Change change, int fieldId)
{
    switch (change) {
    case Change::RemoveField:
        send(QStringLiteral("{rn %1}").arg(fieldId));
        break;
    case Change::RemoveWindow:
        send(QStringLiteral("{rn 1}"));
        break;
    case Change::CloseConnection:
        m_App->zre().socket().disconnectFromHost();
        break;
    }
}

bool TestPopupChangesX11::changed(Change change, int fieldId) const
{
    switch (change) {
    case Change::RemoveField:
        return ran() && !m_App->node(fieldId);
    case Change::RemoveWindow:
        return ran() && !m_App->node(1);
    case Change::CloseConnection:
        return !m_Controller || m_Controller->isClosed();
    }
    return false;
}

QString TestPopupChangesX11::changeWhileOpen(const std::function<bool()>& open, const std::function<void()>& change,
                                             const std::function<bool()>& isChanged, const PopupWatch::Finder& find,
                                             const std::function<void()>& close)
{
    bool changedWhileOpen = false;
    PopupWatch watch(
        [&](QObject*) {
            change();
            changedWhileOpen = QTest::qWaitFor(isChanged, FakeZre::defaultTimeout);
            // What the change set going (a deferred deletion, the end of the connection) runs while it is open.
            QTest::qWait(30);
            if (close)
                close();
            else if (find())
                XInput::keys({QStringLiteral("Escape")});
        },
        find);
    // The window system may take a menu that opened at a press away at once (its pointer grab came too
    // late): the user clicks again.
    constexpr int attempts = 3;
    for (int attempt = 0; watch.seen() == 0; ++attempt) {
        if (attempt == attempts)
            return QStringLiteral("nothing opened");
        if (!open())
            return QStringLiteral("the input that opens it did not go");
        (void)QTest::qWaitFor([&watch] { return watch.seen() > 0; }, 2000);
    }
    if (!changedWhileOpen)
        return QStringLiteral("the change did not take place while it was open");
    if (!QTest::qWaitFor([&find] { return !QApplication::activePopupWidget() && !find(); }, FakeZre::defaultTimeout))
        return QStringLiteral("it stayed open");
    return QString();
}

bool TestPopupChangesX11::clientAnswers(Change change)
{
    if (change == Change::CloseConnection)
        return QTest::qWaitFor([this] { return m_Controller.isNull(); }, FakeZre::defaultTimeout);
    return actionGoesThrough(*m_App, 9);
}

void TestPopupChangesX11::fieldMenu_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Change>("change");
    for (const FieldKind& kind : everyFieldKind())
        for (const auto& [name, change] : changes)
            QTest::addRow("%s, %s", kind.name, name) << fieldOfKind(kind, 3, 0, kind.filled) << change;
}

// A right click opens the field's menu, with the focus on the field.
void TestPopupChangesX11::fieldMenu()
{
    QFETCH(QString, field);
    QFETCH(Change, change);
    QVERIFY(show(field, 3));
    QWidget* widget = m_App->node(3)->widget();
    QCOMPARE(changeWhileOpen(
                 [widget] { return XInput::click(widget, QPoint(widget->width() / 2, widget->height() / 2), 3); },
                 [this, change] { startChange(change, 3); }, [this, change] { return changed(change, 3); }),
             QString());
    QVERIFY(clientAnswers(change));
}

void TestPopupChangesX11::cellMenu_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("key");
    // The change: a command, or the connection closed when empty.
    QTest::addColumn<QString>("change");
    const QString table = inputTable();
    const QString matrix = inputMatrix();
    for (const char* key : {"shift+F10", "Menu"}) {
        const QString opening = QString::fromLatin1(key);
        QTest::addRow("table, %s, current row moves", key)
            << table << opening << QStringLiteral("{un 3 {{currentRow \"1\"}}}");
        QTest::addRow("table, %s, current column moves", key)
            << table << opening << QStringLiteral("{un 3 {{currentColumn \"1\"}}}");
        QTest::addRow("table, %s, its row removed", key) << table << opening << QStringLiteral("{rn 100}");
        QTest::addRow("table, %s, table removed", key) << table << opening << QStringLiteral("{rn 3}");
        QTest::addRow("table, %s, window removed", key) << table << opening << QStringLiteral("{rn 1}");
        QTest::addRow("table, %s, connection closed", key) << table << opening << QString();
        QTest::addRow("matrix, %s, current row moves", key)
            << matrix << opening << QStringLiteral("{un 3 {{currentRow \"1\"}}}");
        QTest::addRow("matrix, %s, its row removed", key) << matrix << opening << QStringLiteral("{rn 100}");
        QTest::addRow("matrix, %s, matrix removed", key) << matrix << opening << QStringLiteral("{rn 3}");
        QTest::addRow("matrix, %s, connection closed", key) << matrix << opening << QString();
    }
}

// The user types into the current cell and opens its editor's menu from the keyboard; the runtime changes
// the list while the menu is open.
void TestPopupChangesX11::cellMenu()
{
    QFETCH(QString, list);
    QFETCH(QString, key);
    QFETCH(QString, change);
    const RecordListRole* rows = showList(list);
    QVERIFY(rows);
    QTRY_VERIFY(rows->currentEditorWidget() && rows->currentEditorWidget()->hasFocus());
    QVERIFY(XInput::type(QStringLiteral("zz")));
    const Change ending = change.isEmpty() ? Change::CloseConnection : Change::RemoveField;
    QCOMPARE(changeWhileOpen([&key] { return XInput::keys({key}); },
                             [&] {
                                 if (change.isEmpty())
                                     startChange(Change::CloseConnection, 3);
                                 else
                                     send(change);
                             },
                             [&] { return change.isEmpty() ? changed(Change::CloseConnection, 3) : ran(); }),
             QString());
    QVERIFY(clientAnswers(ending));
}

void TestPopupChangesX11::otherMenu_data()
{
    QTest::addColumn<QString>("widgets");
    // Where the right click goes.
    QTest::addColumn<QString>("place");
    QTest::addColumn<Change>("change");
    const QString label = QStringLiteral("{Label 3 {{text \"Name\"} {posY \"0\"} {posX \"0\"}} {}}");
    const QString table =
        tableNode(QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"DisplayArray\"} {size \"3\"} "
                                 "{offset \"0\"} {pageSize \"3\"} {currentRow \"0\"}"),
                  threeColumns(), 3);
    const QString text = fieldOfKind(fieldKindNamed("TextEdit"), 3, 0, QStringLiteral("text"));
    const QString button = QStringLiteral("{Button 3 {{name \"save\"} {text \"Save\"} {posY \"0\"}} {}}");
    for (const auto& [name, change] : changes) {
        QTest::addRow("window, %s", name) << label << QStringLiteral("window") << change;
        QTest::addRow("table cell, %s", name) << table << QStringLiteral("cell") << change;
        QTest::addRow("scroll bar of a text edit, %s", name) << text << QStringLiteral("scroll bar") << change;
        QTest::addRow("push button, %s", name) << button << QStringLiteral("button") << change;
    }
}

// The window's own menu where no field is, a table cell's menu, the menu of a scroll bar and that of a
// push button.
void TestPopupChangesX11::otherMenu()
{
    QFETCH(QString, widgets);
    QFETCH(QString, place);
    QFETCH(Change, change);
    QVERIFY(show(widgets, 3));
    QWidget* clicked = nullptr;
    QPoint at;
    if (place == QLatin1String("window")) {
        FScrollView* form = static_cast<FormNode*>(m_App->node(2))->scrollView();
        QTRY_VERIFY(form->isSettled());
        clicked = form->viewport();
        at = QPoint(clicked->width() - 3, clicked->height() - 3);
    } else if (place == QLatin1String("cell")) {
        FTable* cells = static_cast<Table*>(m_App->node(3))->table();
        clicked = cells->viewport();
        at = cells->visualRect(cells->model()->index(1, 1)).center();
    } else if (place == QLatin1String("scroll bar")) {
        clicked = qobject_cast<QTextEdit*>(m_App->node(3)->widget())->verticalScrollBar();
        at = clicked->rect().center();
    } else {
        clicked = m_App->node(3)->widget();
        at = clicked->rect().center();
    }
    QVERIFY(clicked && clicked->isVisible());
    QCOMPARE(changeWhileOpen([clicked, at] { return XInput::click(clicked, at, 3); },
                             [this, change] { startChange(change, 3); }, [this, change] { return changed(change, 3); }),
             QString());
    QVERIFY(clientAnswers(change));
}

void TestPopupChangesX11::fieldPopup_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("popup");
    QTest::addColumn<Change>("change");
    for (const auto& [name, change] : changes) {
        QTest::addRow("calendar, %s", name)
            << fieldOfKind(fieldKindNamed("DateEdit"), 3, 0, QStringLiteral("24.12.2006")) << QStringLiteral("calendar")
            << change;
        QTest::addRow("combo box list, %s", name)
            << fieldOfKind(fieldKindNamed("ComboBox with items"), 3, 0, QStringLiteral("bas")) << QStringLiteral("list")
            << change;
        QTest::addRow("text drag, %s", name) << fieldOfKind(fieldKindNamed("TextEdit"), 3, 0, QStringLiteral("drag me"))
                                             << QStringLiteral("drag") << change;
    }
}

// The calendar of a date, the list of a combo box and a drag of the selected text of a text edit.
void TestPopupChangesX11::fieldPopup()
{
    QFETCH(QString, field);
    QFETCH(QString, popup);
    QFETCH(Change, change);
    QVERIFY(show(field, 3));
    auto* element = dynamic_cast<FormElement*>(m_App->node(3));
    QVERIFY(element && element->fieldWidget());
    QTRY_VERIFY(element->isCurrent());
    FWidget* shown = element->fieldWidget();
    std::function<bool()> open;
    PopupWatch::Finder find = PopupWatch::activePopup;
    if (popup == QLatin1String("calendar")) {
        QPointer<FToolButton> button = static_cast<FDateEdit*>(shown)->button();
        open = [button] { return XInput::click(button, button->rect().center()); };
    } else if (popup == QLatin1String("list")) {
        QTRY_VERIFY(shown->lineEdit()->hasFocus());
        open = [] { return XInput::keys({QStringLiteral("alt+Down")}); };
    } else {
        QPointer<QTextEdit> text = qobject_cast<QTextEdit*>(shown->widget());
        QVERIFY(text);
        text->selectAll();
        const QPoint from = text->viewport()->mapToGlobal(text->cursorRect().center() - QPoint(10, 0));
        const auto moveTo = [](const QPoint& point) {
            return XInput::run({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
        };
        // The drag runs a loop of its own until the button goes up, which it does after the change.
        open = [from, moveTo] {
            return moveTo(from) && XInput::run({QStringLiteral("mousedown"), QStringLiteral("1")})
                   && moveTo(from + QPoint(30, 20)) && moveTo(from + QPoint(60, 40));
        };
        find = [text]() -> QObject* { return text ? text->findChild<QDrag*>() : nullptr; };
        // The text edit's own code goes on with it after the drop: the runtime's commands wait until then,
        // while a connection that closes goes once the drag ended.
        const auto waiting = [this, change] {
            return change == Change::CloseConnection ? changed(change, 3) : m_Controller->isInputHeld();
        };
        const auto drop = [] { XInput::run({QStringLiteral("mouseup"), QStringLiteral("1")}); };
        QCOMPARE(changeWhileOpen(
                     open, [this, change] { startChange(change, 3); }, waiting, find, drop),
                 QString());
        QTRY_VERIFY(changed(change, 3));
        QVERIFY(clientAnswers(change));
        return;
    }
    QCOMPARE(changeWhileOpen(
                 open, [this, change] { startChange(change, 3); }, [this, change] { return changed(change, 3); }, find),
             QString());
    QVERIFY(clientAnswers(change));
}

void TestPopupChangesX11::decorationRemoved_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Opened>("opened");
    const QString tableAttributes =
        QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"InputArray\"} {size \"3\"} {offset \"0\"} "
                       "{pageSize \"3\"} {currentRow \"0\"} {currentColumn \"0\"}");
    const QString matrixAttributes = QStringLiteral("{active \"1\"} {dialogType \"InputArray\"} {size \"3\"} "
                                                    "{offset \"0\"} {pageSize \"3\"} {currentRow \"0\"} ");
    for (const FieldKind& kind : everyFieldKind()) {
        // A query is a form field's dialog.
        if (kind.fieldAttributes.contains(QLatin1String("dialogType")))
            continue;
        // One column: the Items' ids stay clear of the Values of further columns.
        TestColumn column{QStringLiteral("A"), QStringLiteral("a"), kind.decorationAttributes, kind.fieldAttributes};
        column.decorationTag = kind.tag;
        column.decorationChildren = kind.items;
        const std::pair<const char*, QString> lists[] = {
            {"table column", tableNode(tableAttributes, {column}, 3)},
            {"matrix",
             matrixNode(matrixAttributes + kind.fieldAttributes, 3, kind.tag, kind.decorationAttributes, kind.items)}};
        for (const auto& [where, list] : lists) {
            QTest::addRow("%s, %s, focused", where, kind.name) << list << Opened::Nothing;
            if (kind.tag == QLatin1String("ComboBox") || kind.tag == QLatin1String("RipCOMBO"))
                QTest::addRow("%s, %s, list opened and closed", where, kind.name) << list << Opened::ListBefore;
            // A RipCOMBO's editor opens its list, not a menu, from the keyboard.
            if (kind.tag != QLatin1String("RipCOMBO"))
                QTest::addRow("%s, %s, cell menu open", where, kind.name) << list << Opened::CellMenu;
        }
    }
}

// The decoration (id 20) goes alone: the runtime is told that it should not have, and the client lives
// and serves another application.
void TestPopupChangesX11::decorationRemoved()
{
    QFETCH(QString, list);
    QFETCH(Opened, opened);
    const RecordListRole* rows = showList(list);
    QVERIFY(rows);
    // Cells that the table draws itself have no editor; the others take the focus.
    (void)QTest::qWaitFor([rows] { return rows->currentEditorWidget() && rows->currentEditorWidget()->hasFocus(); },
                          2000);
    // The application is ended for it: its tree may be gone with the decoration.
    const auto removed = [this] { return !m_Controller || !m_App->node(20); };
    if (opened == Opened::ListBefore) {
        QVERIFY(XInput::keys({QStringLiteral("alt+Down")}));
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(XInput::keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    if (opened == Opened::CellMenu) {
        QCOMPARE(changeWhileOpen([] { return XInput::keys({QStringLiteral("shift+F10")}); },
                                 [this] { send(QStringLiteral("{rn 20}")); }, removed),
                 QString());
    } else {
        send(QStringLiteral("{rn 20}"));
        QTRY_VERIFY(removed());
    }
    QString told;
    for (int serial = 9000; serial < 9020 && !told.contains(QLatin1String("DestroyEvent")); ++serial) {
        const QString sent = m_App->zre().readEvent();
        if (sent.isEmpty())
            break;
        told += sent;
        m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(serial));
    }
    QVERIFY2(told.contains(QLatin1String("Decoration with id 20 has been destroyed")), qPrintable(told));
    FieldApplication other(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(other.isConnected());
    QVERIFY(other.build(fieldTree(QString()), 9));
    QVERIFY(actionGoesThrough(other, 9));
}

QTEST_MAIN(TestPopupChangesX11)
#include "tst_popupchanges_x11.moc"
