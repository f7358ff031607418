// A stand-in for the terminal program: prints a handle, records its
// arguments and every message of its link, and plays scripted output.
//
// Each start takes the next run number N in $STANDIN_DIR (it makes the file
// slot-N), records its run in the file run-N ("pid <pid>", one "arg
// <argument>" per argument, then one line per message: "text <payload>",
// "show", "hide"; values percent-encoded) and plays script-N, else script,
// else "handle". run-N is written whole each time (a new file renamed over
// it), so a reader finds all of a record or none: once it exists, it holds
// every argument. Script lines:
//   handle              print a handle and listen on it
//   handle-late <file>  print a handle, listen on it only once the file exists
//   nohandle            print a first line that is no number
//   print <text>        print the percent-encoded text
//   await <text>        wait until a text holding it has been received
//   wait-file <file>    wait until the file exists
//   stall-after-text <ms>
//                       once the next text is recorded, answer it only after
//                       so many milliseconds, the event loop stopped meanwhile
//   exit <code>         end with the code
// After the last line the stand-in runs until it is ended.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "platform/TerminalLink.h"

namespace {
constexpr int pollInterval = 20;

class StandIn : public QObject
{
public:
    explicit StandIn(const QString& directory)
        : m_Directory(directory)
    {
        for (m_Run = 1;; ++m_Run) {
            const QByteArray path = QFile::encodeName(m_Directory + QStringLiteral("/slot-%1").arg(m_Run));
            const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
        }
        m_Record = "pid " + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        for (const QString& argument : QCoreApplication::arguments().mid(1))
            m_Record += "arg " + argument.toUtf8().toPercentEncoding() + '\n';
        saveRecord();
        QFile script(m_Directory + QStringLiteral("/script-%1").arg(m_Run));
        if (!script.exists())
            script.setFileName(m_Directory + QStringLiteral("/script"));
        if (script.open(QIODevice::ReadOnly))
            m_Script = QString::fromUtf8(script.readAll()).split(u'\n', Qt::SkipEmptyParts);
        else
            m_Script = {QStringLiteral("handle")};
        connect(&m_Link, &platform::TerminalLinkServer::received, this,
                [this](platform::TerminalLink::Kind kind, const QByteArray& payload) {
                    if (kind == platform::TerminalLink::Text) {
                        record("text " + payload.toPercentEncoding());
                        m_Texts.append(payload);
                        // A program taken up by other work before it answers.
                        QThread::msleep(std::exchange(m_StallAfterText, 0));
                    } else {
                        record(kind == platform::TerminalLink::Show ? "show" : "hide");
                    }
                });
        m_Timer.setInterval(pollInterval);
        connect(&m_Timer, &QTimer::timeout, this, &StandIn::step);
        m_Timer.start();
    }

private:
    QString runFile() const { return m_Directory + QStringLiteral("/run-%1").arg(m_Run); }

    void record(const QByteArray& line)
    {
        m_Record += line + '\n';
        saveRecord();
    }

    void saveRecord()
    {
        QSaveFile file(runFile());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(m_Record);
            file.commit();
        }
    }

    static void print(const QByteArray& bytes)
    {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    }

    static quint32 newHandle()
    {
        quint32 handle = 0;
        while (handle == 0)
            handle = QRandomGenerator::system()->generate();
        return handle;
    }

    // Plays script lines until one has to wait.
    void step()
    {
        if (!m_LateFile.isEmpty() && QFileInfo::exists(m_LateFile)) {
            m_Link.listen(m_LateHandle);
            m_LateFile.clear();
        }
        while (m_Line < m_Script.size()) {
            const QString line = m_Script.at(m_Line);
            const QString word = line.section(u' ', 0, 0);
            const QByteArray value = QByteArray::fromPercentEncoding(line.section(u' ', 1).toUtf8());
            if (word == QLatin1String("handle")) {
                m_Link.listen();
                print(QByteArray::number(m_Link.handle()) + '\n');
            } else if (word == QLatin1String("handle-late")) {
                m_LateHandle = newHandle();
                m_LateFile = QString::fromUtf8(value);
                print(QByteArray::number(m_LateHandle) + '\n');
            } else if (word == QLatin1String("nohandle")) {
                print("no handle here\n");
            } else if (word == QLatin1String("print")) {
                print(value);
            } else if (word == QLatin1String("await")) {
                while (m_Seen < m_Texts.size() && !m_Texts.at(m_Seen).contains(value))
                    ++m_Seen;
                if (m_Seen >= m_Texts.size())
                    return;
                ++m_Seen;
            } else if (word == QLatin1String("wait-file")) {
                if (!QFileInfo::exists(QString::fromUtf8(value)))
                    return;
            } else if (word == QLatin1String("stall-after-text")) {
                m_StallAfterText = value.toULong();
            } else if (word == QLatin1String("exit")) {
                QCoreApplication::exit(value.toInt());
                m_Timer.stop();
                return;
            }
            ++m_Line;
        }
        if (m_LateFile.isEmpty())
            m_Timer.stop();
    }

    QString m_Directory;
    int m_Run = 1;
    QByteArray m_Record;
    QStringList m_Script;
    qsizetype m_Line = 0;
    QList<QByteArray> m_Texts;
    qsizetype m_Seen = 0;
    quint32 m_LateHandle = 0;
    QString m_LateFile;
    unsigned long m_StallAfterText = 0;
    platform::TerminalLinkServer m_Link;
    QTimer m_Timer;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString directory = qEnvironmentVariable("STANDIN_DIR");
    if (directory.isEmpty()) {
        std::fputs("STANDIN_DIR is not set\n", stderr);
        return 1;
    }
    StandIn standIn(directory);
    return application.exec();
}
