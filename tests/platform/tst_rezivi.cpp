// The terminal program: its command line and the client program it runs,
// the plain text of a terminal's output, the pseudo-terminal session, and
// the program itself with stand-in clients on the search path.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TerminalLink.h"
#include "platform/TerminalText.h"
#include "platform/rezivi/CommandLine.h"
#include "platform/rezivi/PtySession.h"
#include "platform/rezivi/TerminalWindow.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessProbe.h"

namespace {
constexpr int patience = 15000;
// Longer than the client waits for an answer, twice.
constexpr int floodSeconds = 12;
// What a server held back may still write (the terminal's room, a wait's worth of bytes).
constexpr qint64 heldBound = 64 * 1024;

// A stand-in client: shows its arguments, terminal and process, then echoes what is typed.
const QByteArray echoClient = "#!/bin/sh\n"
                              "printf 'args:'; for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n"
                              "echo \"pid:$$\"\n"
                              "echo \"size:$(stty size)\"\n"
                              "echo \"term:$TERM\"\n"
                              "while read line; do echo \"got:$line\"; [ \"$line\" = bye ] && exit 4; done\n";

bool processRuns(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Stands between the client's end of the link and a terminal program, under
// a handle of its own, and loses one of the program's answers: the program
// took the message, and the client, whose connection ends unanswered,
// sends it again under the same number on a new one.
class AnswerLosingRelay : public QObject
{
public:
    // Loses the program's answer with that place, from 1 on.
    AnswerLosingRelay(quint32 program, int lostAnswer)
        : m_Program(program)
        , m_LostAnswer(lostAnswer)
    {
        connect(&m_Server, &QLocalServer::newConnection, this, &AnswerLosingRelay::accept);
        m_Listening = m_Server.listen(platform::TerminalLink::socketPath(handle));
    }

    static constexpr quint32 handle = 4242424242U;
    bool listening() const { return m_Listening; }
    bool lost() const { return m_Answers >= m_LostAnswer; }

private:
    void accept()
    {
        while (QLocalSocket* client = m_Server.nextPendingConnection()) {
            auto* program = new QLocalSocket(client);
            connect(client, &QLocalSocket::readyRead, program, [client, program] {
                if (program->state() == QLocalSocket::ConnectedState)
                    program->write(client->readAll());
            });
            connect(program, &QLocalSocket::connected, client,
                    [client, program] { program->write(client->readAll()); });
            connect(program, &QLocalSocket::readyRead, client, [this, client, program] {
                for (const char answer : program->readAll()) {
                    if (++m_Answers == m_LostAnswer) {
                        program->abort();
                        client->abort();
                        return;
                    }
                    client->putChar(answer);
                }
            });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(program, &QLocalSocket::disconnected, client, &QLocalSocket::disconnectFromServer);
            program->connectToServer(platform::TerminalLink::socketPath(m_Program));
        }
    }

    QLocalServer m_Server;
    quint32 m_Program;
    int m_LostAnswer;
    int m_Answers = 0;
    bool m_Listening = false;
};

// The number after the tag in the output ("pid:" gives the client's process).
qint64 numberAfter(const QByteArray& output, const QByteArray& tag)
{
    const qsizetype start = output.indexOf(tag);
    if (start < 0)
        return -1;
    const qsizetype end = output.indexOf('\n', start);
    return output.mid(start + tag.size(), end - start - tag.size()).trimmed().toLongLong();
}
} // namespace

class TestRezivi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clientCommand_data();
    void clientCommand();
    void badCommandLine_data();
    void badCommandLine();
    void plainText_data();
    void plainText();
    void splitSequence();
    void session();
    void windowSize();
    void windowGrid_data();
    void windowGrid();
    void echoOff();
    void longLineInPieces_data();
    void longLineInPieces();
    void scrollBackShownAfterHidden_data();
    void scrollBackShownAfterHidden();
    void program_data();
    void program();
    void endedBySignal();
    void endsWithItsClient();
    void everyByteToTheClient_data();
    void everyByteToTheClient();
    void textTypedOnceAfterStall();
    void textTypedOnceUnderFlood_data();
    void textTypedOnceUnderFlood();
    void heldOutputHoldsTheServer();
    void unknownClient();

private:
    QProcess* startRezivi(const QStringList& arguments);
    // The environment in which the terminal program runs the script as its
    // client program (in the directory, which holds it).
    static QProcessEnvironment withClient(const QTemporaryDir& bin, const QByteArray& script);
    QTemporaryDir m_Runtime;
    QTemporaryDir m_Bin;
};

void TestRezivi::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
    for (const QString& client : {QStringLiteral("ssh"), QStringLiteral("telnet"), QStringLiteral("rlogin")}) {
        QFile file(m_Bin.filePath(client));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(echoClient);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", QFile::encodeName(m_Bin.path()) + ':' + qgetenv("PATH"));
}

void TestRezivi::clientCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("clientArguments");
    QTest::addColumn<QString>("term");
    QTest::newRow("ssh with everything") << QStringList{"-P",   "SSH", "-H",   "srv", "-u",   "bob", "-t",   "2", "-c",
                                                        "a; b", "-L",  "6400", "-R",  "7000", "-p",  "2222", "-m"}
                                         << "ssh"
                                         << QStringList{"-t", "-p",  "2222", "-l", "bob", "-R", "7000:127.0.0.1:6400",
                                                        "--", "srv", "a; b"}
                                         << "dumb";
    QTest::newRow("ssh2 plain") << QStringList{"-P", "SSH2", "-H", "srv", "-u", "bob"} << "ssh"
                                << QStringList{"-t", "-l", "bob", "--", "srv"} << "dumb";
    QTest::newRow("host like an option") << QStringList{"-P", "SSH", "-H", "-oProxyCommand=x"} << "ssh"
                                         << QStringList{"-t", "--", "-oProxyCommand=x"} << "dumb";
    QTest::newRow("telnet leaves the command to the rules")
        << QStringList{"-P", "TELNET", "-H", "srv", "-u", "bob", "-c", "run", "-p", "23", "-t", "4"} << "telnet"
        << QStringList{"-l", "bob", "--", "srv", "23"} << "dumb";
    QTest::newRow("rlogin") << QStringList{"-P", "RLOGIN", "-H", "srv", "-u", "bob", "-c", "run"} << "rlogin"
                            << QStringList{"-l", "bob", "--", "srv"} << "dumb";
    QTest::newRow("unknown type") << QStringList{"-P", "X25", "-H", "srv"} << "" << QStringList{} << "";
}

void TestRezivi::clientCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, program);
    QFETCH(QStringList, clientArguments);
    QFETCH(QString, term);
    QString error;
    const std::optional<rezivi::Options> options = rezivi::parseCommandLine(arguments, &error);
    QVERIFY2(options, qPrintable(error));
    const rezivi::ClientCommand command = rezivi::clientCommand(*options);
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, clientArguments);
    QCOMPARE(command.term, term);
}

void TestRezivi::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("no host") << QStringList{"-P", "SSH"} << "no host (-H)";
    QTest::newRow("missing value") << QStringList{"-H", "srv", "-u"} << "-u needs a value";
    QTest::newRow("unknown option") << QStringList{"-H", "srv", "-x"} << "unknown option -x";
}

void TestRezivi::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QString reason;
    QVERIFY(!rezivi::parseCommandLine(arguments, &reason));
    QCOMPARE(reason, error);
}

void TestRezivi::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("colours") << QByteArray("\x1b[1;31mred\x1b[0m plain") << "red plain";
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\n") << "a\nbc\n";
    QTest::newRow("window title") << QByteArray("\x1b]0;user@host: ~\x07$ ") << "$ ";
    QTest::newRow("title ended by ST") << QByteArray("\x1b]2;t\x1b\\ok") << "ok";
    QTest::newRow("character set") << QByteArray("\x1b(0q\x1b(Bx") << "qx";
    QTest::newRow("controls") << QByteArray("a\x07\x08\x00z", 5) << "az";
    QTest::newRow("utf-8") << QByteArray("gr\xc3\xbc\xc3\x9f") << QString::fromUtf8("gr\xc3\xbc\xc3\x9f");
    QTest::newRow("8-bit CSI") << QByteArray("\x9b"
                                             "1;31mred\x9b"
                                             "0m plain")
                               << "red plain";
    QTest::newRow("8-bit CSI as a character") << QByteArray("\xc2\x9b"
                                                            "31mred")
                                              << "red";
    QTest::newRow("device control string") << QByteArray("\x1bP1$r0m\x1b\\ok") << "ok";
    QTest::newRow("8-bit device control string") << QByteArray("\x90q#0;2\x9c"
                                                               "ok")
                                                 << "ok";
    QTest::newRow("8-bit control byte inside a character") << QByteArray("\xc3\x9b") << QString::fromUtf8("\xc3\x9b");
}

void TestRezivi::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    platform::TerminalText filter;
    QCOMPARE(filter.filter(bytes), text);
}

void TestRezivi::splitSequence()
{
    platform::TerminalText filter;
    QCOMPARE(filter.filter("a\x1b["), QStringLiteral("a"));
    QCOMPARE(filter.filter("32mb\xc3"), QStringLiteral("b"));
    QCOMPARE(filter.filter("\xbc"), QString::fromUtf8("\xc3\xbc"));
}

void TestRezivi::session()
{
    rezivi::PtySession session;
    QByteArray output;
    connect(&session, &rezivi::PtySession::output, this, [&output](const QByteArray& bytes) { output += bytes; });
    QSignalSpy finished(&session, &rezivi::PtySession::finished);
    QString error;
    QVERIFY2(session.start(QStringLiteral("ssh"), {QStringLiteral("srv")}, QStringLiteral("linux"), &error),
             qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("term:linux"), patience);
    QVERIFY(output.contains("args:[srv]"));
    session.write("hello\r");
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("got:hello"), patience);
    session.write("bye\r");
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, patience);
    QCOMPARE(finished.constFirst().constFirst().toInt(), 4);
}

void TestRezivi::windowSize()
{
    // The program starts with the size given, and sees each change.
    rezivi::PtySession session;
    QByteArray output;
    connect(&session, &rezivi::PtySession::output, this, [&output](const QByteArray& bytes) { output += bytes; });
    session.setWindowSize(31, 101);
    QString error;
    QVERIFY(
        session.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("trap 'echo changed' WINCH; echo \"at start $(stty size)\";"
                                                            "read x; echo \"now $(stty size)\"")},
                      QStringLiteral("dumb"), &error));
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("at start 31 101"), patience);
    session.setWindowSize(40, 132);
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("changed"), patience);
    session.write("\r");
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("now 40 132"), patience);
}

void TestRezivi::windowGrid_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(300, 200);
    QTest::newRow("wide") << QSize(1100, 300);
    QTest::newRow("tall") << QSize(500, 900);
}

void TestRezivi::windowGrid()
{
    // The grid is what the text area shows: as many characters as columns
    // on a line, one more wraps; as many whole lines as rows, one more is
    // cut. Tried pixel by pixel over a line's height, so that every
    // remainder of a row and a column is met.
    QFETCH(QSize, size);
    rezivi::TerminalWindow window(QStringLiteral("grid"));
    QCOMPARE(window.rows(), rezivi::TerminalWindow::initialRows);
    QCOMPARE(window.columns(), rezivi::TerminalWindow::initialColumns);
    QSignalSpy changed(&window, &rezivi::TerminalWindow::gridChanged);
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    QTextDocument* document = text->document();
    const int steps = 2 * QFontMetrics(text->font()).lineSpacing();
    for (int step = 0; step < steps; ++step) {
        window.resize(size + QSize(step, step));
        QCoreApplication::processEvents();
        const int rows = window.rows();
        const int columns = window.columns();
        if (!changed.isEmpty())
            QCOMPARE(changed.constLast(), QVariantList({rows, columns}));
        // Block 1 wraps onto two rows: the blocks make one row more than there are.
        QStringList lines;
        for (int row = 0; row <= rows; ++row)
            lines.append(QString(columns + (row == 1 ? 1 : 0), QLatin1Char('x')));
        text->setPlainText(lines.join(QLatin1Char('\n')));
        text->verticalScrollBar()->setValue(0);
        QCOMPARE(document->findBlockByNumber(0).layout()->lineCount(), 1);
        QCOMPARE(document->findBlockByNumber(1).layout()->lineCount(), 2);
        const auto bottomOfRow = [&](int row) {
            QTextCursor cursor(document->findBlockByNumber(row - 1));
            cursor.movePosition(QTextCursor::EndOfBlock);
            return text->cursorRect(cursor).bottom();
        };
        QVERIFY(bottomOfRow(rows - 1) < text->viewport()->height());
        QVERIFY(bottomOfRow(rows) >= text->viewport()->height());
    }
}

void TestRezivi::echoOff()
{
    rezivi::PtySession session;
    QByteArray output;
    connect(&session, &rezivi::PtySession::output, this, [&output](const QByteArray& bytes) { output += bytes; });
    QString error;
    QVERIFY(session.start(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("stty -echo; echo Password:; read secret")},
                          QStringLiteral("dumb"), &error));
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("Password:"), patience);
    QVERIFY(session.echoIsOff());
}

void TestRezivi::longLineInPieces_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden, then shown") << false;
}

void TestRezivi::longLineInPieces()
{
    // Output without a line break, appended as it comes: it goes on in new
    // blocks past a length, each block laid out once, and nothing is lost,
    // whether the window lays it out as it comes or once it is shown.
    QFETCH(bool, shownFirst);
    rezivi::TerminalWindow window(QStringLiteral("long"));
    if (shownFirst) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    const QString piece = QStringLiteral("0123456789").repeated(410);
    window.appendText(QStringLiteral("first\n"));
    for (int count = 0; count < 100; ++count)
        window.appendText(piece);
    window.appendText(QStringLiteral("\nlast"));
    window.show();
    QTextDocument* document = text->document();
    const auto joined = [document] {
        QString blocks;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            blocks += block.text();
        return blocks;
    };
    QTRY_COMPARE_WITH_TIMEOUT(joined(), QStringLiteral("first") + piece.repeated(100) + QStringLiteral("last"),
                              patience);
    QVERIFY(document->blockCount() > 3);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QVERIFY(block.length() - 1 <= rezivi::TerminalWindow::maxLineLength);
}

void TestRezivi::scrollBackShownAfterHidden_data()
{
    QTest::addColumn<int>("linesHidden");
    QTest::addColumn<QString>("question");
    constexpr int kept = rezivi::TerminalWindow::maxLines;
    QTest::newRow("a few lines") << 20 << "Password: ";
    // The line left unended when the window was hidden is the first it keeps, then the first it drops.
    QTest::newRow("the unended line kept") << kept - 2 << "$ ";
    QTest::newRow("the unended line dropped") << kept - 1 << "$ ";
    QTest::newRow("many more lines than it keeps") << 3 * kept + 7 << "Are you sure (yes/no)? ";
}

void TestRezivi::scrollBackShownAfterHidden()
{
    // What a hidden window is shown with, at once: the last lines it keeps
    // of the output that came, ending with a question not yet answered, at
    // the end, as a window shown all along shows them.
    QFETCH(int, linesHidden);
    QFETCH(QString, question);
    rezivi::TerminalWindow window(QStringLiteral("hidden"));
    rezivi::TerminalWindow shownAlong(QStringLiteral("shown"));
    for (rezivi::TerminalWindow* each : {&window, &shownAlong}) {
        each->show();
        QVERIFY(QTest::qWaitForWindowExposed(each));
    }
    QString output;
    for (int line = 0; line < 10; ++line)
        output += QStringLiteral("before %1\n").arg(line);
    // The window is hidden with a line not yet ended.
    output += QStringLiteral("$ ");
    window.appendText(output);
    shownAlong.appendText(output);
    window.hide();
    QString hidden = QStringLiteral("ls\n");
    for (int line = 0; line < linesHidden; ++line)
        hidden += QStringLiteral("line %1 of the output\n").arg(line);
    hidden += question;
    // In pieces that split lines, as the terminal is read.
    for (qsizetype at = 0; at < hidden.size(); at += 997) {
        window.appendText(hidden.mid(at, 997));
        shownAlong.appendText(hidden.mid(at, 997));
    }
    output += hidden;
    QStringList lines = output.split(QLatin1Char('\n'));
    lines = lines.mid(qMax(qsizetype(0), lines.size() - rezivi::TerminalWindow::maxLines));
    // Hidden for a while.
    QTest::qWait(3 * rezivi::TerminalWindow::layoutInterval);
    window.show();
    auto* shownText = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    QCOMPARE(shownText->toPlainText(), lines.join(QLatin1Char('\n')));
    for (rezivi::TerminalWindow* each : {&window, &shownAlong}) {
        auto* text = each->findChild<QPlainTextEdit*>(QStringLiteral("text"));
        QTRY_COMPARE_WITH_TIMEOUT(text->toPlainText(), lines.join(QLatin1Char('\n')), patience);
        QCOMPARE(text->document()->lastBlock().text(), question);
        QScrollBar* bar = text->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), patience);
    }
}

QProcess* TestRezivi::startRezivi(const QStringList& arguments)
{
    auto* process = new QProcess(this);
    process->setProgram(QStringLiteral(KESTREL_REZIVI));
    process->setArguments(arguments);
    process->start();
    return process;
}

void TestRezivi::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("clientArguments");
    QTest::newRow("ssh") << QStringList{"-P", "SSH",  "-H", "srv",  "-u", "bob",  "-c", "x; y",
                                        "-L", "6400", "-R", "7000", "-p", "2222", "-m"}
                         << QByteArray("args:[-t][-p][2222][-l][bob][-R][7000:127.0.0.1:6400][--][srv][x; y]");
    QTest::newRow("telnet") << QStringList{"-P", "TELNET", "-H", "srv", "-u", "bob", "-c", "x", "-m"}
                            << QByteArray("args:[-l][bob][--][srv]");
}

void TestRezivi::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, clientArguments);
    QProcess* rezivi = startRezivi(arguments);
    QByteArray output;
    connect(rezivi, &QProcess::readyReadStandardOutput, this, [&] { output += rezivi->readAllStandardOutput(); });
    QTRY_VERIFY_WITH_TIMEOUT(output.contains('\n'), patience);
    // The first line is the handle; then the terminal's output.
    bool ok = false;
    const quint32 handle = output.left(output.indexOf('\n')).toUInt(&ok);
    QVERIFY(ok && handle != 0);
    QTRY_VERIFY_WITH_TIMEOUT(output.contains(clientArguments), patience);
    platform::TerminalLink link;
    link.setHandle(handle);
    QList<bool> answers;
    const auto answered = [&answers](bool delivered) { answers.append(delivered); };
    link.send(platform::TerminalLink::Text, "hello\r", this, answered);
    link.send(platform::TerminalLink::Show, {}, this, answered);
    link.send(platform::TerminalLink::Hide, {}, this, answered);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>({true, true, true}), patience);
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("got:hello"), patience);
    // The client's end is the program's end, with its exit code; the link goes with it.
    link.send(platform::TerminalLink::Text, "bye\r", this, answered);
    QTRY_COMPARE_WITH_TIMEOUT(rezivi->state(), QProcess::NotRunning, patience);
    QCOMPARE(rezivi->exitCode(), 4);
    QVERIFY(!QFile::exists(platform::TerminalLink::socketPath(handle)));
}

void TestRezivi::endedBySignal()
{
    QProcess* rezivi = startRezivi({"-P", "SSH", "-H", "srv", "-m"});
    QByteArray output;
    connect(rezivi, &QProcess::readyReadStandardOutput, this, [&] { output += rezivi->readAllStandardOutput(); });
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("term:"), patience);
    const quint32 handle = output.left(output.indexOf('\n')).toUInt();
    QVERIFY(QFile::exists(platform::TerminalLink::socketPath(handle)));
    rezivi->terminate();
    QVERIFY(rezivi->waitForFinished(patience));
    QCOMPARE(rezivi->exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFile::exists(platform::TerminalLink::socketPath(handle)));
}

void TestRezivi::endsWithItsClient()
{
    // The client's end of the program's standard input closes when the
    // client ends: the program hangs up its session and ends too.
    QProcess* rezivi = startRezivi({"-P", "SSH", "-H", "srv", "-m"});
    QByteArray output;
    connect(rezivi, &QProcess::readyReadStandardOutput, this, [&] { output += rezivi->readAllStandardOutput(); });
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("term:dumb"), patience);
    // Hidden, never shown: the size the window is made for.
    QVERIFY(output.contains("size:24 80"));
    const qint64 client = numberAfter(output, "pid:");
    QVERIFY(processRuns(client));
    rezivi->closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(rezivi->state(), QProcess::NotRunning, patience);
    QCOMPARE(rezivi->exitStatus(), QProcess::NormalExit);
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(client), patience);
}

void TestRezivi::everyByteToTheClient_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("shownMidway");
    QTest::newRow("hidden") << true << false;
    QTest::newRow("shown") << false << false;
    QTest::newRow("hidden, then shown") << true << true;
}

void TestRezivi::everyByteToTheClient()
{
    // However much of it the window keeps or shows, every byte of the
    // terminal's output reaches the client, in order: its rules see it all.
    QFETCH(bool, hidden);
    QFETCH(bool, shownMidway);
    constexpr int half = 100000;
    QTemporaryDir bin;
    QProcess rezivi;
    rezivi.setProcessEnvironment(
        withClient(bin, "seq 1 " + QByteArray::number(half) + "\nwhile [ ! -e go ]; do sleep 0.1; done\nexec seq "
                            + QByteArray::number(half + 1) + ' ' + QByteArray::number(2 * half) + '\n'));
    QStringList arguments{"-P", "SSH", "-H", "srv"};
    if (hidden)
        arguments << QStringLiteral("-m");
    rezivi.start(QStringLiteral(KESTREL_REZIVI), arguments);
    QByteArray output;
    connect(&rezivi, &QProcess::readyReadStandardOutput, this, [&] { output += rezivi.readAllStandardOutput(); });
    QTRY_VERIFY_WITH_TIMEOUT(output.endsWith("\r\n" + QByteArray::number(half) + "\r\n"), patience);
    if (shownMidway) {
        platform::TerminalLink link;
        link.setHandle(output.left(output.indexOf('\n')).toUInt());
        QList<bool> answers;
        // Answers come to it, and no longer once the test's locals are gone.
        QObject receiver;
        link.send(platform::TerminalLink::Show, {}, &receiver,
                  [&answers](bool delivered) { answers.append(delivered); });
        QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, patience);
    }
    QFile(bin.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(rezivi.state(), QProcess::NotRunning, patience);
    QCOMPARE(rezivi.exitCode(), 0);
    QByteArray expected;
    for (int line = 1; line <= 2 * half; ++line)
        expected += QByteArray::number(line) + "\r\n";
    QCOMPARE(output.mid(output.indexOf('\n') + 1), expected);
}

QProcessEnvironment TestRezivi::withClient(const QTemporaryDir& bin, const QByteArray& script)
{
    QFile client(bin.filePath(QStringLiteral("ssh")));
    if (client.open(QIODevice::WriteOnly)) {
        client.write("#!/bin/sh\ncd '" + QFile::encodeName(bin.path()) + "' || exit 1\n" + script);
        client.close();
        client.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + environment.value("PATH"));
    return environment;
}

void TestRezivi::textTypedOnceAfterStall()
{
    // The server reads nothing for a while: a long text is taken, and the
    // next is held (the terminal is full) longer than the client waits for
    // an answer, so the client sends it again, more than once. Once the
    // server reads, the next is taken too, and its answer is lost: the
    // client sends it once more. Each text has reached the server once, and
    // the client was told.
    QTemporaryDir bin;
    QProcess rezivi;
    rezivi.setProcessEnvironment(withClient(bin, "stty -echo -icanon\necho ready\n"
                                                 "while [ ! -e go ]; do sleep 0.1; done\nexec cat >received\n"));
    rezivi.start(QStringLiteral(KESTREL_REZIVI), {"-P", "SSH", "-H", "srv", "-m"});
    QByteArray output;
    connect(&rezivi, &QProcess::readyReadStandardOutput, this, [&] { output += rezivi.readAllStandardOutput(); });
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("ready"), patience);
    AnswerLosingRelay relay(output.left(output.indexOf('\n')).toUInt(), 2);
    QVERIFY(relay.listening());
    platform::TerminalLink link;
    link.setHandle(AnswerLosingRelay::handle);
    QList<bool> answers;
    // Answers come to it, and no longer once the test's locals are gone.
    QObject receiver;
    const auto answered = [&answers](bool delivered) { answers.append(delivered); };
    const QByteArray first(100 * 1024, 'a');
    const QByteArray second = QByteArray(70000, 'b') + '\r';
    link.send(platform::TerminalLink::Text, first, &receiver, answered);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, patience);
    link.send(platform::TerminalLink::Text, second, &receiver, answered);
    QTest::qWait(2 * platform::TerminalLink::answerPatience + 2 * platform::TerminalLink::retryInterval);
    QCOMPARE(answers, QList<bool>{true});
    QFile(bin.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>({true, true}), patience);
    QVERIFY(relay.lost());
    const qsizetype whole = first.size() + second.size();
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(bin.filePath(QStringLiteral("received"))).size(), whole, patience);
    // Nothing more comes after a while.
    QTest::qWait(2 * platform::TerminalLink::retryInterval);
    const QByteArray received = readAll(bin.filePath(QStringLiteral("received")));
    QCOMPARE(received.size(), whole);
    QCOMPARE(received.count('a'), first.size());
    QCOMPARE(received.count('b'), second.size() - 1);
    rezivi.terminate();
    QVERIFY(rezivi.waitForFinished(patience));
}

void TestRezivi::textTypedOnceUnderFlood_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void TestRezivi::textTypedOnceUnderFlood()
{
    // The server prints without pause for longer than the client waits for
    // an answer: the terminal program still takes a text at once, and the
    // server gets it once, though the answer is lost and the client sends
    // the text again.
    QFETCH(bool, shown);
    QTemporaryDir bin;
    QProcess rezivi;
    // The server, on the terminal program's processor and ahead of it,
    // refills the terminal faster than the program reads it.
    const QByteArray flood = "yes '" + QByteArray(200, 'f') + "'";
    rezivi.setProcessEnvironment(withClient(bin, "stty -echo\nexec 3<&0\ncat <&3 >received &\necho ready\n"
                                                 "renice -n 0 $$ >/dev/null 2>&1\ntimeout "
                                                     + QByteArray::number(floodSeconds) + " sh -c \"" + flood + " & "
                                                     + flood + "; wait\"\necho flood-over\nwait\n"));
    QStringList arguments{"-P", "SSH", "-H", "srv"};
    if (!shown)
        arguments << QStringLiteral("-m");
    rezivi.start(QStringLiteral("taskset"), QStringList{"-c", "0", "nice", "-n", "5", KESTREL_REZIVI} + arguments);
    // Only the first line and the last bytes of the flood are kept.
    QByteArray firstLine;
    QByteArray tail;
    connect(&rezivi, &QProcess::readyReadStandardOutput, this, [&] {
        if (firstLine.isEmpty() && rezivi.canReadLine())
            firstLine = rezivi.readLine();
        tail = (tail + rezivi.readAllStandardOutput()).right(4096);
    });
    QTRY_VERIFY_WITH_TIMEOUT(tail.contains("ready") || tail.contains("ffff"), patience);
    QElapsedTimer flooding;
    flooding.start();
    QTest::qWait(1000);
    AnswerLosingRelay relay(firstLine.trimmed().toUInt(), 1);
    QVERIFY(relay.listening());
    platform::TerminalLink link;
    link.setHandle(AnswerLosingRelay::handle);
    QList<bool> answers;
    // Answers come to it, and no longer once the test's locals are gone.
    QObject receiver;
    link.send(platform::TerminalLink::Text, "secret-once\r", &receiver,
              [&answers](bool delivered) { answers.append(delivered); });
    // Taken while the flood goes on, however long a busy machine takes.
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, patience);
    QVERIFY(relay.lost());
    QVERIFY2(flooding.elapsed() < floodSeconds * 1000, "the flood ended before the text was taken");
    QTRY_VERIFY_WITH_TIMEOUT(tail.contains("flood-over"), floodSeconds * 1000 + patience);
    QTest::qWait(2 * platform::TerminalLink::retryInterval);
    QCOMPARE(readAll(bin.filePath(QStringLiteral("received"))), QByteArray("secret-once\n"));
    rezivi.terminate();
    QVERIFY(rezivi.waitForFinished(patience));
}

void TestRezivi::heldOutputHoldsTheServer()
{
    // The client takes none of the terminal's output for a while (a box of
    // its own is open): the terminal program stops reading the terminal, so
    // the server printing without pause waits, and the program still takes
    // texts. Once the client reads again, so does it.
    QTemporaryDir bin;
    const QString fifo = bin.filePath(QStringLiteral("out"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto readSome = [reader] {
        char buffer[65536];
        const ssize_t count = ::read(reader, buffer, sizeof buffer);
        return count > 0 ? QByteArray(buffer, count) : QByteArray();
    };
    QProcess rezivi;
    rezivi.setProcessEnvironment(withClient(bin, "stty -echo\nexec 3<&0\ncat <&3 >received &\n"
                                                 "echo $$ >pid.part && mv pid.part pid\nexec yes flood\n"));
    rezivi.setStandardOutputFile(fifo);
    rezivi.start(QStringLiteral(KESTREL_REZIVI), {"-P", "SSH", "-H", "srv", "-m"});
    QByteArray firstLine;
    QVERIFY(QTest::qWaitFor(
        [&] {
            firstLine += readSome();
            return firstLine.contains('\n');
        },
        patience));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.filePath(QStringLiteral("pid"))), patience);
    const qint64 server = readAll(bin.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
    // Time for the pipes on the way to fill.
    QTest::qWait(1500);
    const qint64 before = bytesWrittenBy(server);
    QTest::qWait(2000);
    const qint64 held = bytesWrittenBy(server) - before;
    QVERIFY2(held < heldBound, QByteArray::number(held).constData());
    platform::TerminalLink link;
    link.setHandle(firstLine.left(firstLine.indexOf('\n')).toUInt());
    QList<bool> answers;
    // Answers come to it, and no longer once the test's locals are gone.
    QObject receiver;
    link.send(platform::TerminalLink::Text, "typed\r", &receiver,
              [&answers](bool delivered) { answers.append(delivered); });
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, patience);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(bin.filePath(QStringLiteral("received"))), QByteArray("typed\n"), patience);
    // Read again: the server goes on.
    const qint64 resumed = bytesWrittenBy(server);
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (!readSome().isEmpty()) {
            }
            return bytesWrittenBy(server) - resumed > 16 * held + heldBound;
        },
        patience));
    rezivi.terminate();
    // Its last output waits for a reader only so long.
    QVERIFY(rezivi.waitForFinished(patience));
    ::close(reader);
}

void TestRezivi::unknownClient()
{
    QProcess rezivi;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), m_Runtime.path());
    rezivi.setProcessEnvironment(environment);
    rezivi.start(QStringLiteral(KESTREL_REZIVI), {"-P", "SSH", "-H", "srv", "-m"});
    QVERIFY(rezivi.waitForFinished(patience));
    QCOMPARE(rezivi.exitCode(), 1);
    QVERIFY(rezivi.readAllStandardError().contains("ssh was not found on the search path"));
}

QTEST_MAIN(TestRezivi)
#include "tst_rezivi.moc"
