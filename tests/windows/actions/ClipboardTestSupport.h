#pragma once
// Other programs that hold the clipboard or what is selected, on the real X server of a test, and another
// application that times the client's answers meanwhile.

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <xcb/xcb.h>

#include "platform/ClipboardReader.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FakeZre.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/actions/UserPaste.h"

// Far below the five seconds that one read of a hung owner's clipboard took, far above a busy machine's
// time for one command.
constexpr qint64 answerLimitMs = 1000;

// Another program that holds a selection, and can be made to hang: xclip, or the tests' own owner
// (tests/support/programs/ClipboardOwnerMain.cpp) where an owner must answer slowly, refuse formats or
// answer late.
class SelectionOwner
{
public:
    ~SelectionOwner() { end(); }

    // xclip with the bytes, offered in one format (xclip gives them in that format whatever is asked).
    bool startXclip(const QByteArray& bytes, const QString& selection = QStringLiteral("clipboard"),
                    const QString& format = QStringLiteral("UTF8_STRING"))
    {
        return start(
            QStringLiteral("xclip"),
            {QStringLiteral("-verbose"), QStringLiteral("-selection"), selection, QStringLiteral("-t"), format}, bytes,
            QProcess::StandardError, "Waiting for selection requests");
    }
    // The tests' own owner with its options (--selection, --targets, --delay-ms, --late-answers).
    bool startOwner(const QStringList& options, const QByteArray& bytes)
    {
        return start(QStringLiteral(KESTREL_CLIPBOARD_OWNER), options, bytes, QProcess::StandardOutput, "ready");
    }
    void hang() { ::kill(pid_t(m_Process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_Process.processId()), SIGCONT); }
    void end()
    {
        if (m_Process.state() == QProcess::NotRunning)
            return;
        resume();
        m_Process.kill();
        m_Process.waitForFinished();
    }

private:
    // True once the program says it holds the selection, and answers a request for its formats: a program
    // that is stopped right after it said so may not have told the X server yet.
    bool start(const QString& program, const QStringList& arguments, const QByteArray& bytes,
               QProcess::ProcessChannel channel, const char* ready)
    {
        m_Selection = arguments.contains(QStringLiteral("primary")) || arguments.contains(QStringLiteral("PRIMARY"))
                          ? QByteArrayLiteral("PRIMARY")
                          : QByteArrayLiteral("CLIPBOARD");
        m_Process.setReadChannel(channel);
        m_Process.start(program, arguments);
        if (!m_Process.waitForStarted())
            return false;
        m_Process.write(bytes);
        m_Process.closeWriteChannel();
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains(ready) && clock.elapsed() < FakeZre::defaultTimeout) {
            m_Process.waitForReadyRead(100);
            said += m_Process.readAll();
        }
        return said.contains(ready) && answersFormats();
    }

    // Asks the owner for its list of formats over a connection of the test's own, within the tests' time-out.
    bool answersFormats() const
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const auto intern = [connection](const QByteArray& name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
            const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return atom;
        };
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = intern(m_Selection);
        const xcb_atom_t targets = intern("TARGETS");
        const xcb_atom_t property = intern("TEST_FORMATS");
        // Until the program told the X server, the server itself refuses: the request goes again.
        const auto ask = [&] {
            xcb_convert_selection(connection, window, selection, targets, property, XCB_CURRENT_TIME);
            xcb_flush(connection);
        };
        ask();
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        while (!answered && clock.elapsed() < FakeZre::defaultTimeout) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                QTest::qWait(10);
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_NONE;
                if (!answered)
                    ask();
            }
            free(event);
        }
        xcb_disconnect(connection);
        return answered;
    }

    QProcess m_Process;
    QByteArray m_Selection;
};

// Another application that asks for the front end's name, or calls another front call, and is answered.
class FrontCaller
{
public:
    explicit FrontCaller(ClientHarness& client)
        : m_App(client, utf8())
    {}

    // An interactive root: its front calls are answered at once.
    bool start()
    {
        return m_App.isConnected()
               && m_App.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"other\"} "
                                             "{runtimeStatus \"interactive\"}} {}}}\n"),
                              0);
    }
    // Sends one front call of the standard module with one parameter; the next call's command answers the
    // event of this one.
    void call(const QString& name = QStringLiteral("feinfo"), const QString& value = QStringLiteral("fename"))
    {
        ++m_Id;
        m_App.zre().sendCommand(
            QStringLiteral("om %1 {{an 0 FunctionCall %1 {{moduleName \"standard\"} {name \"%3\"} "
                           "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter %2 {{dataType \"STRING\"} "
                           "{value \"%4\"}} {}}}}}\n")
                .arg(m_Id)
                .arg(m_Id + 100000)
                .arg(name, value));
    }
    // The answer to the call, or empty when none came in time.
    QString answer(int timeout)
    {
        const QString sent = QString::fromUtf8(m_App.zre().readEvent(timeout).toLatin1());
        return sent.contains(QLatin1String("FunctionCallEvent")) ? sent : QString();
    }
    bool answered(int timeout) { return !answer(timeout).isEmpty(); }
    // Asks, and tells how long the answer took; -1 when none came.
    qint64 answerTime()
    {
        QElapsedTimer clock;
        clock.start();
        call();
        return answered(FakeZre::defaultTimeout * 2) ? clock.elapsed() : -1;
    }

private:
    // Texts of any script come back as they are.
    static FakeZre::Meta utf8()
    {
        FakeZre::Meta meta;
        meta.encoding = QStringLiteral("UTF-8");
        return meta;
    }

    TestApplication m_App;
    int m_Id = 10;
};

// Waits until every read of another program's text has ended, the one with a hung owner after its bound.
inline bool readsEnded()
{
    return QTest::qWaitFor([] { return ClipboardReader::readsUnderWay() == 0; },
                           ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
}

// Nothing of a paste reaches the next test's fields: every read ended, and the keys held for it went on.
inline bool pastesEnded()
{
    return readsEnded() && QTest::qWaitFor([] { return !UserPaste::holdsKeys(); });
}

// Builds the application's fields and shows its window 1 with the keyboard in it.
inline bool showFields(FieldApplication& app, const QString& tree, int lastId)
{
    if (!app.isConnected() || !app.build(tree, lastId))
        return false;
    QWidget* window = app.node(1)->widget();
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout)
           && QTest::qWaitForWindowExposed(window) && XInput::activate(window);
}
