/*
 * Exercises the connection string list dialog (CSManagement) and its edit dialog (CSMgtEdit): the
 * fixed texts of both forms, the twelve action names, and how adding, editing, moving and removing
 * rules change the shown rows and the working list. Each list test hands runList the rules and a
 * function that acts on the open dialog; the handler registered with the ScriptedPrompter runs
 * that function and then presses OK or Cancel. An edit dialog opens while a list button is being
 * clicked, so its handler must be registered with onDialog before that click. Results are read
 * back from the tree's rows and from workingList once run returns.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "shell/shortcuts/CSManagement.h"
#include "shell/shortcuts/CSMgtEdit.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/WindowChild.h"

namespace {
// Builds a rule with no fields and the last flag false; the default action is SendCommand, which
// the rows show as "Send the command".
ConnectionString rule(const QString& expected, int action = ConnectionString::SendCommand)
{
    return {expected, action, {}, false};
}

// rules(3) gives "s0", "s1", "s2", all SendCommand, so a row at position i reads "i|si|Send the
// command".
ConnectionStrings rules(int count)
{
    ConnectionStrings list;
    for (int index = 0; index < count; ++index)
        list.append(rule(QStringLiteral("s%1").arg(index)));
    return list;
}

// The list's rows as shown, top to bottom, each "position|string|action".
QStringList rows(const QDialog* dialog)
{
    const auto* list = windowChild<QTreeWidget>(dialog, QStringLiteral("List"));
    QStringList shown;
    for (int index = 0; index < list->topLevelItemCount(); ++index) {
        const QTreeWidgetItem* row = list->topLevelItem(index);
        // Column 0 is the position, 1 the received string and 2 the action's name; for example
        // "0|s0|Send the command".
        shown.append(QStringList({row->text(0), row->text(1), row->text(2)}).join(QLatin1Char('|')));
    }
    return shown;
}

// Keeps only the received strings, so order can be checked whatever the actions and fields hold.
QStringList expectedTexts(const ConnectionStrings& list)
{
    QStringList texts;
    for (const ConnectionString& each : list)
        texts.append(each.expected);
    return texts;
}

void selectPosition(QDialog* dialog, int position)
{
    auto* list = windowChild<QTreeWidget>(dialog, QStringLiteral("List"));
    // An exact match on column 0, so position 1 never finds the row numbered 10; QVERIFY here ends
    // only this helper, and the test goes on.
    const QList<QTreeWidgetItem*> found = list->findItems(QString::number(position), Qt::MatchExactly, 0);
    QVERIFY(found.size() == 1);
    list->setCurrentItem(found.first());
}

void click(QDialog* dialog, const char* name)
{
    windowChild<QPushButton>(dialog, QString::fromLatin1(name))->click();
}

// Fills the edit dialog as a user would and presses OK.
std::function<int(QDialog*)> fillRule(const QString& expected, int action, const QStringList& fields = {})
{
    // Captures by value because the returned function runs later, inside the prompter, after this
    // call has returned.
    return [=](QDialog* dialog) {
        windowChild<QLineEdit>(dialog, QStringLiteral("editString"))->setText(expected);
        auto* combo = windowChild<QComboBox>(dialog, QStringLiteral("cbAction"));
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the signal is emitted by hand to make the dialog relabel as for a user.
        combo->setCurrentIndex(action);
        Q_EMIT combo->activated(action);
        // Fields go to editField1 onward in order; with fewer than three, the rest keep whatever
        // text they had.
        for (int index = 0; index < fields.size(); ++index)
            windowChild<QLineEdit>(dialog, QStringLiteral("editField%1").arg(index + 1))->setText(fields.at(index));
        windowChild<QPushButton>(dialog, QStringLiteral("btnOk"))->click();
        // The dialog's result after the OK click is what the prompter gets back.
        return dialog->result();
    };
}
} // namespace

// Each test gets a new list dialog parented to m_Parent from init, and cleanup destroys both.
class TestConnectionStrings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listForm_data();
    void listForm();
    void editForm_data();
    void editForm();
    void actionTexts_data();
    void actionTexts();
    void emptyListThenAdd();
    void upAndDownAtTheEnds();
    void upAndDownMove();
    void removeRenumbers();
    void tenAfterNine();
    void editOverwritesInPlace();
    void unknownActionKept();
    void cancelledEditChangesNothing();
    void fieldsByAction_data();
    void fieldsByAction();
    void restartSessionLabel();

private:
    // Runs the list dialog on the rules; the action works in it while it is open.
    int runList(const ConnectionStrings& list, const std::function<void(QDialog*)>& whileOpen, bool accept = true);

    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<QWidget> m_Parent;
    // Owned through its Qt parent m_Parent, so it needs no delete of its own and is rebuilt in
    // each init.
    CSManagement* m_Dialog = nullptr;
};

void TestConnectionStrings::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Parent = std::make_unique<QWidget>();
    m_Dialog = new CSManagement(m_Parent.get());
}

void TestConnectionStrings::cleanup()
{
    // The parent goes first, taking the dialog with it, while the prompter still exists.
    m_Parent.reset();
    m_Prompter.reset();
}

int TestConnectionStrings::runList(const ConnectionStrings& list, const std::function<void(QDialog*)>& whileOpen,
                                   bool accept)
{
    // After the test's actions the handler presses OK or Cancel and returns that result as the
    // dialog's outcome.
    m_Prompter->onDialog([whileOpen, accept](QDialog* dialog) {
        whileOpen(dialog);
        click(dialog, accept ? "btnOk" : "btnCancel");
        return dialog->result();
    });
    // Returns what the handler returned, so an OK press yields QDialog::Accepted.
    return m_Dialog->run(list);
}

void TestConnectionStrings::listForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("groupBox1") << "groupBox1"
                               << "String management";
    QTest::newRow("btnAdd") << "btnAdd"
                            << "&Add New";
    QTest::newRow("btnEdit") << "btnEdit"
                             << "&Edit";
    QTest::newRow("btnDelete") << "btnDelete"
                               << "&Delete";
    QTest::newRow("groupBox10") << "groupBox10"
                                << "Order";
    QTest::newRow("btnUp") << "btnUp"
                           << "Up";
    QTest::newRow("btnDown") << "btnDown"
                             << "Down";
    QTest::newRow("btnOk") << "btnOk"
                           << "&OK";
    QTest::newRow("btnCancel") << "btnCancel"
                               << "&Cancel";
}

void TestConnectionStrings::listForm()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Each data row also rechecks the object name, title, default button and headers, so these are
    // covered once per row.
    QCOMPARE(m_Dialog->objectName(), QStringLiteral("CSmanagement"));
    QCOMPARE(m_Dialog->windowTitle(), QStringLiteral("Connection String Management"));
    // Names that are no group box fall to the button branch; that relies on windowChild giving
    // null for a name of another type.
    if (auto* box = windowChild<QGroupBox>(m_Dialog, name))
        QCOMPARE(box->title(), text);
    else
        QCOMPARE(windowChild<QPushButton>(m_Dialog, name)->text(), text);
    QVERIFY(windowChild<QPushButton>(m_Dialog, QStringLiteral("btnOk"))->isDefault());
    const QTreeWidgetItem* header = windowChild<QTreeWidget>(m_Dialog, QStringLiteral("List"))->headerItem();
    QCOMPARE(QStringList({header->text(0), header->text(1), header->text(2)}),
             QStringList({"Order", "String", "Action"}));
}

void TestConnectionStrings::editForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("groupBox3") << "groupBox3"
                               << "Connection String Management:";
    QTest::newRow("textLabel1") << "textLabel1"
                                << "Received String:";
    QTest::newRow("textLabel2") << "textLabel2"
                                << "Action to perform:";
    QTest::newRow("lblField1") << "lblField1"
                               << "...";
    QTest::newRow("lblField2") << "lblField2"
                               << "...";
    QTest::newRow("lblField3") << "lblField3"
                               << ".....";
    QTest::newRow("chkOnce") << "chkOnce"
                             << "Check it once";
    QTest::newRow("btnOk") << "btnOk"
                           << "&OK";
    QTest::newRow("btnCancel") << "btnCancel"
                               << "&Cancel";
}

void TestConnectionStrings::editForm()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // A fresh edit dialog, before any action set its labels.
    CSMgtEdit edit(nullptr);
    QCOMPARE(edit.windowTitle(), QStringLiteral("Connection String Management"));
    if (auto* box = edit.findChild<QGroupBox*>(name))
        QCOMPARE(box->title(), text);
    else if (auto* label = edit.findChild<QLabel*>(name))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(edit.findChild<QAbstractButton*>(name)->text(), text);
    auto* combo = edit.findChild<QComboBox*>(QStringLiteral("cbAction"));
    // Twelve entries, each equal to actionText of its index, so a combo index is an action number.
    QCOMPARE(combo->count(), 12);
    for (int action = 0; action < 12; ++action)
        QCOMPARE(combo->itemText(action), CSManagement::actionText(action));
    QVERIFY(edit.findChild<QLineEdit*>(QStringLiteral("editString")));
}

void TestConnectionStrings::actionTexts_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    const QStringList texts = {"Ask the user a value and return it",
                               "Display message",
                               "Ask for a password",
                               "Send the password",
                               "Send the command",
                               "Return a defined string",
                               "Ignore the string",
                               "Send the login",
                               "Gets the port forwarded number",
                               "Show the terminal",
                               "Hide the terminal",
                               "Terminate the terminal"};
    for (int action = 0; action < texts.size(); ++action)
        QTest::addRow("%d", action) << action << texts.at(action);
    // Either side of 0..11 actionText gives an empty text.
    QTest::newRow("below") << -1 << QString();
    QTest::newRow("above") << 12 << QString();
}

void TestConnectionStrings::actionTexts()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    QCOMPARE(CSManagement::actionText(action), text);
}

void TestConnectionStrings::emptyListThenAdd()
{
    QStringList before;
    QStringList after;
    // The edit handler is registered inside the list handler, before btnAdd, since the edit dialog
    // opens during that click.
    const int result = runList({}, [&](QDialog* dialog) {
        before = rows(dialog);
        m_Prompter->onDialog(fillRule(QStringLiteral("$ "), ConnectionString::SendCommand));
        click(dialog, "btnAdd");
        after = rows(dialog);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(before.isEmpty());
    QCOMPARE(after, QStringList{QStringLiteral("0|$ |Send the command")});
    // Action 4 takes no field, and still carries three empty ones.
    const ConnectionStrings expected = {{QStringLiteral("$ "), ConnectionString::SendCommand, {"", "", ""}, false}};
    QCOMPARE(m_Dialog->workingList(), expected);
    // The prompter ran exactly two dialogs: the list first, then the edit form.
    QCOMPARE(m_Prompter->dialogs(), QStringList({"CSmanagement", "CSMgtEditTemplate"}));
}

void TestConnectionStrings::upAndDownAtTheEnds()
{
    QStringList shown;
    runList(rules(3), [&](QDialog* dialog) {
        // Up on the first row and Down on the last change nothing; the rows and list keep s0, s1,
        // s2.
        selectPosition(dialog, 0);
        click(dialog, "btnUp");
        selectPosition(dialog, 2);
        click(dialog, "btnDown");
        shown = rows(dialog);
    });
    QCOMPARE(shown, QStringList({"0|s0|Send the command", "1|s1|Send the command", "2|s2|Send the command"}));
    QCOMPARE(expectedTexts(m_Dialog->workingList()), QStringList({"s0", "s1", "s2"}));
}

void TestConnectionStrings::upAndDownMove()
{
    QStringList afterUp;
    QStringList afterDown;
    runList(rules(3), [&](QDialog* dialog) {
        selectPosition(dialog, 2);
        click(dialog, "btnUp");
        afterUp = rows(dialog);
        // The moved row stays selected and goes on moving.
        click(dialog, "btnUp");
        click(dialog, "btnDown");
        afterDown = rows(dialog);
    });
    QCOMPARE(afterUp, QStringList({"0|s0|Send the command", "1|s2|Send the command", "2|s1|Send the command"}));
    // From s0,s1,s2: Up on position 2 gives s0,s2,s1; Up again gives s2,s0,s1; Down gives s0,s2,s1
    // again, equal to afterUp.
    QCOMPARE(afterDown, afterUp);
    QCOMPARE(expectedTexts(m_Dialog->workingList()), QStringList({"s0", "s2", "s1"}));
}

void TestConnectionStrings::removeRenumbers()
{
    QStringList shown;
    runList(rules(3), [&](QDialog* dialog) {
        selectPosition(dialog, 1);
        click(dialog, "btnDelete");
        shown = rows(dialog);
        // Nothing selected: nothing removed.
        windowChild<QTreeWidget>(dialog, QStringLiteral("List"))->clearSelection();
        click(dialog, "btnDelete");
    });
    // Removing position 1 renumbers the rest: s2 is now shown at position 1.
    QCOMPARE(shown, QStringList({"0|s0|Send the command", "1|s2|Send the command"}));
    QCOMPARE(expectedTexts(m_Dialog->workingList()), QStringList({"s0", "s2"}));
}

void TestConnectionStrings::tenAfterNine()
{
    QStringList positions;
    QStringList moved;
    // Eleven rules so that positions reach two digits and must be ordered as numbers, not as text
    // where "10" would come before "2".
    runList(rules(11), [&](QDialog* dialog) {
        for (const QString& shown : rows(dialog))
            positions.append(shown.section(QLatin1Char('|'), 0, 0));
        // Down on position 9 swaps s9 and s10; the exact match keeps "9" from meaning any other
        // row.
        selectPosition(dialog, 9);
        click(dialog, "btnDown");
        moved = rows(dialog).mid(9);
    });
    QCOMPARE(positions, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    QCOMPARE(moved, QStringList({"9|s10|Send the command", "10|s9|Send the command"}));
}

void TestConnectionStrings::editOverwritesInPlace()
{
    ConnectionStrings list = rules(2);
    // Four fields given; the edit form offers only the first three, and the stored rule comes back
    // with three.
    list[1].fields = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    // Extra values carried by the rule must survive the edit untouched.
    list[1].extras.values.append({QStringLiteral("note"), QStringLiteral("kept")});
    QStringList shown;
    QStringList offered;
    runList(list, [&](QDialog* dialog) {
        selectPosition(dialog, 1);
        m_Prompter->onDialog([&](QDialog* edit) {
            for (int index = 1; index <= 3; ++index)
                offered.append(windowChild<QLineEdit>(edit, QStringLiteral("editField%1").arg(index))->text());
            // Only editField1 is overwritten; "b" and "c" pass through from the form into the
            // stored fields.
            return fillRule(QStringLiteral("Password:"), ConnectionString::AskPassword, {"Your password"})(edit);
        });
        click(dialog, "btnEdit");
        shown = rows(dialog);
    });
    QCOMPARE(offered, QStringList({"a", "b", "c"}));
    QCOMPARE(shown, QStringList({"0|s0|Send the command", "1|Password:|Ask for a password"}));
    const ConnectionString& edited = m_Dialog->workingList().at(1);
    QCOMPARE(edited.fields, QStringList({"Your password", "b", "c"}));
    QCOMPARE(edited.action, int(ConnectionString::AskPassword));
    QCOMPARE(edited.extras, list.at(1).extras);
}

void TestConnectionStrings::unknownActionKept()
{
    // Action 42 is outside 0..11: its row shows an empty action name, and pressing OK without
    // touching the combo keeps 42.
    runList({rule(QStringLiteral("odd"), 42)}, [&](QDialog* dialog) {
        selectPosition(dialog, 0);
        QCOMPARE(rows(dialog), QStringList{QStringLiteral("0|odd|")});
        m_Prompter->onDialog([](QDialog* edit) {
            windowChild<QPushButton>(edit, QStringLiteral("btnOk"))->click();
            return edit->result();
        });
        click(dialog, "btnEdit");
    });
    QCOMPARE(m_Dialog->workingList().at(0).action, 42);
}

void TestConnectionStrings::cancelledEditChangesNothing()
{
    const ConnectionStrings list = rules(2);
    QStringList shown;
    runList(list, [&](QDialog* dialog) {
        selectPosition(dialog, 0);
        m_Prompter->onDialog([](QDialog* edit) {
            // The form is filled and OK clicked, yet the handler answers Rejected; that answer is
            // what the list dialog acts on, so nothing changes.
            fillRule(QStringLiteral("changed"), 1)(edit);
            return int(QDialog::Rejected);
        });
        click(dialog, "btnEdit");
        shown = rows(dialog);
    });
    QCOMPARE(shown, QStringList({"0|s0|Send the command", "1|s1|Send the command"}));
    QCOMPARE(m_Dialog->workingList(), list);
}

void TestConnectionStrings::fieldsByAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("checkBox");
    QTest::newRow("0") << 0 << QStringList({"Message displayed:", "Caption of the InputBox:", "Default value:"})
                       << "Check it once";
    QTest::newRow("1") << 1 << QStringList({"Message to display:", "Caption of the Message:"}) << "Check it once";
    QTest::newRow("2") << 2 << QStringList({"Message displayed:", "Caption of the InputBox:"}) << "Check it once";
    QTest::newRow("5") << 5 << QStringList({"String to return:"}) << "Check it once";
    QTest::newRow("11") << 11 << QStringList({"Message to display:", "Caption of the Message:"}) << "Restart Session";
    // These seven actions show no field at all and keep the check box's usual text.
    for (int action : {3, 4, 6, 7, 8, 9, 10})
        QTest::addRow("%d", action) << action << QStringList() << "Check it once";
}

void TestConnectionStrings::fieldsByAction()
{
    QFETCH(int, action);
    QFETCH(QStringList, labels);
    QFETCH(QString, checkBox);
    CSMgtEdit edit(nullptr);
    // Calls the relabelling slot directly, with no list dialog around.
    edit.changeCombo(action);
    for (int index = 0; index < 3; ++index) {
        const auto* label = edit.findChild<QLabel*>(QStringLiteral("lblField%1").arg(index + 1));
        const auto* field = edit.findChild<QLineEdit*>(QStringLiteral("editField%1").arg(index + 1));
        // Fields past the label count are hidden; for action 5 only lblField1 and editField1 show.
        const bool shown = index < labels.size();
        QCOMPARE(!label->isHidden(), shown);
        QCOMPARE(!field->isHidden(), shown);
        if (shown)
            QCOMPARE(label->text(), labels.at(index));
    }
    QCOMPARE(edit.findChild<QCheckBox*>(QStringLiteral("chkOnce"))->text(), checkBox);
}

void TestConnectionStrings::restartSessionLabel()
{
    QString named;
    QString renamed;
    runList({}, [&](QDialog* dialog) {
        m_Prompter->onDialog([&](QDialog* edit) {
            auto* combo = windowChild<QComboBox>(edit, QStringLiteral("cbAction"));
            const auto* once = windowChild<QCheckBox>(edit, QStringLiteral("chkOnce"));
            // TerminateTerminal, index 11, renames the check box to "Restart Session"; the next
            // action chosen names it back.
            combo->setCurrentIndex(ConnectionString::TerminateTerminal);
            Q_EMIT combo->activated(ConnectionString::TerminateTerminal);
            named = once->text();
            windowChild<QLineEdit>(edit, QStringLiteral("editField3"))->setText(QStringLiteral("kept"));
            // Another action hides the third field; it keeps its text and is stored all the same.
            const int result = fillRule(QStringLiteral("bye"), ConnectionString::SendCommand)(edit);
            renamed = once->text();
            return result;
        });
        click(dialog, "btnAdd");
    });
    QCOMPARE(named, QStringLiteral("Restart Session"));
    QCOMPARE(renamed, QStringLiteral("Check it once"));
    // The third field stayed hidden under SendCommand yet its "kept" is stored; the first two are
    // empty.
    QCOMPARE(m_Dialog->workingList().at(0).fields, QStringList({"", "", "kept"}));
}

QTEST_MAIN(TestConnectionStrings)
#include "tst_connectionstrings.moc"
