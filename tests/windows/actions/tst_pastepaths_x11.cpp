// Every way a paste comes, on a real X server with another program (xclip) holding the clipboard or what
// is selected: the menus of the fields' edit widgets (right click, Menu key, Shift+F10), the middle button,
// the keys and menu of a front call's file dialog (a widget of Qt's own), and another program's drop. With
// that program hung, no menu and no paste holds the client: menus open at once with Paste on, and another
// application is answered meanwhile. A text beyond the bound is taken by no path, while one within it is.

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "core/protocol/Names.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FMultiLineEdit.h"
#include "fields/edit/FTextEdit.h"
#include "platform/ClipboardReader.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/base/PopupWatch.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/XInput.h"
#include "tests/windows/actions/ClipboardTestSupport.h"
#include "windows/actions/ClipboardWatch.h"
#include "windows/actions/UserPaste.h"

namespace {
// Window 1 with the Edit field 3 and the TextEdit field 4, and a Dialog with the local actions.
QString editAndTextEdit()
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {%1 %2}}}} {Dialog 60 {{active \"1\"}} {}}}} {Action 9 {{name \"accept\"}} "
                          "{}}}}}\n")
        .arg(formField(3, QStringLiteral("a"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"),
                       QStringLiteral("{width \"30\"}")),
             formField(4, QStringLiteral("t"), QStringLiteral("{active \"1\"}"), QStringLiteral("TextEdit"),
                       QStringLiteral("{width \"30\"} {height \"4\"}"), 1));
}

// Lines of 80 characters up to the size in bytes.
QByteArray linesOf(qsizetype size)
{
    QByteArray line(79, 'x');
    line += '\n';
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text += line;
    return text;
}

// Far below the five seconds and more that a read of a hung owner's clipboard held the client; above the
// longest pause of a busy machine's scheduler.
constexpr qint64 stillLimitMs = 1500;
// The same for the time from the click or key to the open menu, which counts xdotool's start too.
constexpr qint64 openLimitMs = 2500;

// The longest time the client's event loop stood still while it is watched.
class StillWatch : public QObject
{
public:
    StillWatch()
    {
        m_Since.start();
        startTimer(10);
    }
    qint64 longestMs() const { return qMax(m_Longest, m_Since.elapsed()); }

protected:
    void timerEvent(QTimerEvent*) override { m_Longest = qMax(m_Longest, m_Since.restart()); }

private:
    QElapsedTimer m_Since;
    qint64 m_Longest = 0;
};

// The menu that opened: whether it offered Paste, enabled; it is closed, or Paste is chosen in it.
struct MenuSeen
{
    bool pasteOn = false;
    qint64 openedAfterMs = -1;
};
} // namespace

class TestPastePathsX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fieldMenus_data();
    void fieldMenus();
    void middleButton_data();
    void middleButton();
    void fileDialog_data();
    void fileDialog();
    void bigTexts_data();
    void bigTexts();
    void drops_data();
    void drops();

private:
    // The edit widget of field 3 (the Edit) or 4 (the TextEdit's editor).
    QWidget* editOf(int id) const;
    QString textOf(int id) const;
    bool focusOn(int id);
    // Opens the widget's menu the given way ("right click", "Menu", "shift+F10"), watches it and closes it,
    // or chooses Paste in it.
    MenuSeen openMenu(QWidget* widget, const QString& how, bool choosePaste);
    // The application asks to paste into its focused field.
    bool cbpaste();
    // Clicks the middle of the widget with the button; two clicks are never taken for a double click.
    bool click(QWidget* widget, int button);
    // Runs a step inside the file dialog that a front call opened; the dialog is closed after it.
    void inFileDialog(const std::function<void(QFileDialog*, QLineEdit*)>& step);

    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
    std::unique_ptr<SelectionOwner> m_Owner;
    int m_Command = 1;
    QElapsedTimer m_SinceClick;
};

void TestPastePathsX11::initTestCase()
{
    wireLayersOnce();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("xclip (Debian package xclip, in scripts/packages) is needed as the clipboard's owner");
}

void TestPastePathsX11::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("UTF-8"));
    QVERIFY(showFields(*m_App, editAndTextEdit(), 9));
    QTRY_VERIFY(editOf(3) && editOf(3)->hasFocus());
    drainEvents(m_App->zre());
    m_Owner = std::make_unique<SelectionOwner>();
}

void TestPastePathsX11::cleanup()
{
    QVERIFY(pastesEnded());
    m_Owner.reset();
    m_App.reset();
    m_Client.reset();
}

QWidget* TestPastePathsX11::editOf(int id) const
{
    if (id == 3)
        return m_App->lineEdit(QStringLiteral("w_FormField_a"));
    auto* element = dynamic_cast<FormElement*>(m_App->node(4));
    auto* field = element ? dynamic_cast<FTextEdit*>(element->fieldWidget()) : nullptr;
    return field ? field->editor() : nullptr;
}

QString TestPastePathsX11::textOf(int id) const
{
    if (id == 3)
        return static_cast<QLineEdit*>(editOf(3))->text();
    return static_cast<FMultiLineEdit*>(editOf(4))->toPlainText();
}

bool TestPastePathsX11::focusOn(int id)
{
    const QString mark = QString::number(++m_Command);
    m_App->zre().sendCommand(QStringLiteral("om %1 {{un 0 {{focus \"%2\"} {testMark \"%1\"}}}}\n").arg(mark).arg(id));
    QWidget* edit = editOf(id);
    return QTest::qWaitFor([this, mark] { return m_App->node(0)->attribute(QStringLiteral("testMark")) == mark; },
                           FakeZre::defaultTimeout)
           && QTest::qWaitFor([edit] { return edit->hasFocus(); }, FakeZre::defaultTimeout);
}

bool TestPastePathsX11::cbpaste()
{
    m_App->zre().sendCommand(QStringLiteral("om 900 {{an 0 FunctionCall 900 {{moduleName \"standard\"} "
                                            "{name \"cbpaste\"} {paramCount \"0\"} {returnCount \"1\"}} {}}}\n"));
    // Answered once the paste was asked for.
    return m_App->zre().readEvent().contains(QLatin1String("FunctionCallEvent"));
}

bool TestPastePathsX11::click(QWidget* widget, int button)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (m_SinceClick.isValid() && m_SinceClick.elapsed() <= interval)
        QTest::qWait(int(interval - m_SinceClick.elapsed()) + 50);
    const bool clicked = XInput::click(widget, QPoint(widget->width() / 2, widget->height() / 2), button);
    m_SinceClick.start();
    return clicked;
}

MenuSeen TestPastePathsX11::openMenu(QWidget* widget, const QString& how, bool choosePaste)
{
    MenuSeen seen;
    QElapsedTimer clock;
    // Acts inside the menu's loop, where a field's menu runs.
    PopupWatch watch([&](QObject* open) {
        seen.openedAfterMs = clock.elapsed();
        auto* menu = qobject_cast<QMenu*>(open);
        QAction* paste = menu ? menu->findChild<QAction*>(QStringLiteral("edit-paste")) : nullptr;
        seen.pasteOn = paste && paste->isEnabled();
        static_cast<QWidget*>(open)->close();
        if (choosePaste && seen.pasteOn)
            paste->trigger();
    });
    clock.start();
    if (how == QLatin1String("right click"))
        click(widget, 3);
    else
        XInput::keys({how});
    // A menu that never opened is seen as such: its time stays unknown.
    if (!QTest::qWaitFor([&watch] { return watch.seen() > 0 && !QApplication::activePopupWidget(); },
                         FakeZre::defaultTimeout * 2))
        seen.openedAfterMs = -1;
    return seen;
}

void TestPastePathsX11::fieldMenus_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("how");
    for (const int field : {3, 4}) {
        const char* kind = field == 3 ? "Edit" : "TextEdit";
        for (const char* how : {"right click", "Menu", "shift+F10"})
            QTest::addRow("%s, %s", kind, how) << field << QString::fromLatin1(how);
    }
}

// The menu of a field's edit widget opens at once while the clipboard's owner hangs, with Paste on (another
// program holds the clipboard); another application is answered while it is open. With a live owner,
// Paste in the menu enters the owner's text.
void TestPastePathsX11::fieldMenus()
{
    QFETCH(int, field);
    QFETCH(QString, how);
    QVERIFY(focusOn(field));
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    QVERIFY(m_Owner->startXclip("held"));
    m_Owner->hang();
    QTRY_VERIFY(ClipboardWatch::instance().mayHoldText());
    StillWatch still;
    const MenuSeen hung = openMenu(editOf(field), how, false);
    QVERIFY2(hung.openedAfterMs >= 0 && hung.openedAfterMs < openLimitMs,
             qPrintable(QStringLiteral("opened after %1 ms").arg(hung.openedAfterMs)));
    QVERIFY2(still.longestMs() < stillLimitMs, qPrintable(QStringLiteral("%1 ms").arg(still.longestMs())));
    QVERIFY(hung.pasteOn);
    const qint64 answer = other.answerTime();
    QVERIFY2(answer >= 0 && answer < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(answer)));

    m_Owner = std::make_unique<SelectionOwner>();
    QVERIFY(m_Owner->startXclip("menu paste"));
    QTRY_VERIFY(ClipboardWatch::instance().mayHoldText());
    QVERIFY(openMenu(editOf(field), how, true).pasteOn);
    QTRY_COMPARE(textOf(field), QStringLiteral("menu paste"));
}

void TestPastePathsX11::middleButton_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("Edit") << 3;
    QTest::newRow("TextEdit") << 4;
}

// The middle button pastes what another program has selected: while that program hangs nothing waits for
// it, and nothing is entered once the read gave up; from a live one its text is entered.
void TestPastePathsX11::middleButton()
{
    QFETCH(int, field);
    QVERIFY(focusOn(field));
    QWidget* edit = editOf(field);
    QVERIFY(m_Owner->startXclip("selected", QStringLiteral("primary")));
    m_Owner->hang();
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    StillWatch still;
    QVERIFY(click(edit, 2));
    // Another application is answered while the read waits.
    const qint64 answer = other.answerTime();
    QVERIFY2(still.longestMs() < stillLimitMs, qPrintable(QStringLiteral("%1 ms").arg(still.longestMs())));
    QVERIFY2(answer >= 0 && answer < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(answer)));
    QVERIFY(readsEnded());
    QCOMPARE(textOf(field), QString());

    m_Owner = std::make_unique<SelectionOwner>();
    QVERIFY(m_Owner->startXclip("selected", QStringLiteral("primary")));
    QVERIFY(click(edit, 2));
    QTRY_COMPARE(textOf(field), QStringLiteral("selected"));
}

void TestPastePathsX11::inFileDialog(const std::function<void(QFileDialog*, QLineEdit*)>& step)
{
    bool done = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return;
        watch.stop();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name && XInput::activate(dialog)) {
            name->setFocus();
            if (QTest::qWaitFor([name] { return name->hasFocus(); }))
                step(dialog, name);
        } else {
            QTest::qFail("the file dialog of Qt's own, with its name field, did not show", __FILE__, __LINE__);
        }
        dialog->reject();
        done = true;
    });
    watch.start(20);
    m_App->zre().sendCommand(QStringLiteral(
        "om 900 {{an 0 FunctionCall 900 {{moduleName \"standard\"} {name \"savefile\"} {paramCount \"4\"} "
        "{returnCount \"1\"}} {{FunctionCallParameter 901 {{dataType \"STRING\"} {value \"/tmp\"}} {}} "
        "{FunctionCallParameter 902 {{dataType \"STRING\"} {value \"Text\"}} {}} "
        "{FunctionCallParameter 903 {{dataType \"STRING\"} {value \"*.txt\"}} {}} "
        "{FunctionCallParameter 904 {{dataType \"STRING\"} {value \"Save\"}} {}}}}}\n"));
    QTRY_VERIFY_WITH_TIMEOUT(done, FakeZre::defaultTimeout * 6);
    const QString answer = m_App->zre().readEvent();
    QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer));
}

void TestPastePathsX11::fileDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+V") << "ctrl+v";
    QTest::newRow("Shift+Insert") << "shift+Insert";
    QTest::newRow("Menu key") << "Menu";
    QTest::newRow("right click") << "right click";
    QTest::newRow("middle button") << "middle button";
}

// The name field of a front call's file dialog, a widget of Qt's own: its paste keys, its menu and the
// middle button hold nothing while the owner hangs, and paste a live owner's text.
void TestPastePathsX11::fileDialog()
{
    QFETCH(QString, how);
    const bool byMenu = how == QLatin1String("Menu") || how == QLatin1String("right click");
    const QString selection =
        how == QLatin1String("middle button") ? QStringLiteral("primary") : QStringLiteral("clipboard");
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    inFileDialog([&](QFileDialog*, QLineEdit* name) {
        const auto paste = [&](bool choosePaste) {
            MenuSeen seen;
            if (byMenu)
                seen = openMenu(name, how, choosePaste);
            else if (how == QLatin1String("middle button"))
                click(name, 2);
            else
                XInput::keys({how});
            return seen;
        };
        QVERIFY(m_Owner->startXclip("hung.txt", selection));
        m_Owner->hang();
        QTRY_VERIFY(!byMenu || ClipboardWatch::instance().mayHoldText());
        StillWatch still;
        const MenuSeen seen = paste(false);
        QVERIFY(!byMenu || seen.pasteOn);
        // Another application is answered while a read waits.
        const qint64 answer = other.answerTime();
        QVERIFY2(still.longestMs() < stillLimitMs, qPrintable(QStringLiteral("%1 ms").arg(still.longestMs())));
        QVERIFY2(answer >= 0 && answer < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(answer)));
        QVERIFY(readsEnded());
        QCOMPARE(name->text(), QString());

        m_Owner = std::make_unique<SelectionOwner>();
        QVERIFY(m_Owner->startXclip("pasted.txt", selection));
        QTRY_VERIFY(!byMenu || ClipboardWatch::instance().mayHoldText());
        paste(true);
        QTRY_COMPARE(name->text(), QStringLiteral("pasted.txt"));
    });
}

void TestPastePathsX11::bigTexts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("field");
    QTest::addColumn<qsizetype>("size");
    const qsizetype beyond = 8 * ClipboardReader::maxBytes;
    const qsizetype within = ClipboardReader::maxBytes;
    QTest::newRow("middle button, beyond the bound") << "middle button" << 4 << beyond;
    QTest::newRow("middle button, within it") << "middle button" << 4 << within;
    QTest::newRow("Ctrl+V, beyond the bound") << "ctrl+v" << 4 << beyond;
    QTest::newRow("Ctrl+V, within it") << "ctrl+v" << 4 << within;
    QTest::newRow("Ctrl+V of the client's own text, beyond the bound") << "own ctrl+v" << 4 << beyond;
    QTest::newRow("Ctrl+V of the client's own text, within it") << "own ctrl+v" << 4 << within;
    QTest::newRow("cbpaste, beyond the bound") << "cbpaste" << 4 << beyond;
    QTest::newRow("cbpaste, within it") << "cbpaste" << 4 << within;
    QTest::newRow("cbget, beyond the bound") << "cbget" << 0 << beyond;
    QTest::newRow("cbget, within it") << "cbget" << 0 << within;
}

// A working program offers a text beyond the bound: no path takes it, and the client goes on; one within
// the bound is taken whole.
void TestPastePathsX11::bigTexts()
{
    QFETCH(QString, how);
    QFETCH(int, field);
    QFETCH(qsizetype, size);
    const QByteArray text = linesOf(size);
    const bool taken = size <= ClipboardReader::maxBytes;
    if (how.startsWith(QLatin1String("own "))) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        how = how.mid(4);
    } else {
        QVERIFY(m_Owner->startXclip(text, how == QLatin1String("middle button") ? QStringLiteral("primary")
                                                                                : QStringLiteral("clipboard")));
    }
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    QElapsedTimer clock;
    clock.start();
    if (how == QLatin1String("cbget")) {
        FrontCaller asking(*m_Client);
        QVERIFY(asking.start());
        asking.call(QStringLiteral("cbget"));
        const qint64 answer = other.answerTime();
        QVERIFY2(answer >= 0 && answer < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(answer)));
        const QString got = asking.answer(ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
        QCOMPARE(got.size() > size, taken);
        qInfo("%lld bytes: cbget answered after %lld ms", qlonglong(size), clock.elapsed());
        return;
    }
    QVERIFY(focusOn(field));
    QWidget* edit = editOf(field);
    StillWatch still;
    if (how == QLatin1String("middle button"))
        QVERIFY(click(edit, 2));
    else if (how == QLatin1String("cbpaste"))
        QVERIFY(cbpaste());
    else
        QVERIFY(XInput::keys({how}));
    QVERIFY(readsEnded());
    QTRY_VERIFY(!UserPaste::holdsKeys());
    const qint64 answer = other.answerTime();
    qInfo("%lld bytes by %s: in after %lld ms, the client stood still %lld ms at most", qlonglong(size),
          qPrintable(how), clock.elapsed(), still.longestMs());
    QVERIFY2(answer >= 0 && answer < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(answer)));
    QCOMPARE(textOf(field).size(), taken ? text.size() : 0);
    if (!taken)
        QVERIFY2(still.longestMs() < stillLimitMs, qPrintable(QStringLiteral("%1 ms").arg(still.longestMs())));
}

void TestPastePathsX11::drops_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("Edit") << 3 << QByteArray("dropped words");
    QTest::newRow("TextEdit") << 4 << QByteArray("dropped\nlines");
    QTest::newRow("TextEdit, beyond the bound") << 4 << linesOf(8 * ClipboardReader::maxBytes);
}

// Another program drags a text onto a field: it is read as a paste, within the same bound, and another
// application is answered meanwhile.
void TestPastePathsX11::drops()
{
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    QVERIFY(focusOn(field));
    QProcess source;
    source.start(QStringLiteral(KESTREL_DRAG_SOURCE), {QStringLiteral("1100"), QStringLiteral("900")});
    QVERIFY(source.waitForStarted());
    source.write(text);
    source.closeWriteChannel();
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
        [&] {
            said += source.readAllStandardOutput();
            return said.contains('\n');
        },
        FakeZre::defaultTimeout));
    const QList<QByteArray> words = said.trimmed().split(' ');
    QCOMPARE(words.size(), 3);
    const QPoint from(words.at(1).toInt(), words.at(2).toInt());
    QWidget* edit = editOf(field);
    const QPoint to = edit->mapToGlobal(QPoint(edit->width() / 2, edit->height() / 2));
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    StillWatch still;
    QVERIFY(XInput::dragAt(from, to));
    const qint64 answer = other.answerTime();
    QVERIFY(readsEnded());
    QTRY_VERIFY(!UserPaste::holdsKeys());
    qInfo("%lld bytes dropped: the client stood still %lld ms at most", qlonglong(text.size()), still.longestMs());
    QVERIFY2(still.longestMs() < stillLimitMs, qPrintable(QStringLiteral("%1 ms").arg(still.longestMs())));
    QVERIFY2(answer >= 0 && answer < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(answer)));
    if (text.size() > ClipboardReader::maxBytes)
        QCOMPARE(textOf(field), QString());
    else
        QTRY_COMPARE(textOf(field), QString::fromUtf8(text));
    source.kill();
    source.waitForFinished();
}

QTEST_MAIN(TestPastePathsX11)
#include "tst_pastepaths_x11.moc"
