#include "bench/StartupBench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/EditFields.h"
#include "core/tree/View.h"
#include "shell/app/Startup.h"

namespace {

using namespace benchTiming;

const char* const clientMode = "startup-client";
const char* const bareMode = "startup-qt";
// A start that has not drawn by then failed.
constexpr int startTimeout = 60000;

// Reports on the standard output the clock's time when the first window that counts has been drawn,
// and ends the process: it measured what it was started for.
class FirstDrawing : public QObject
{
public:
    explicit FirstDrawing(std::function<bool(const QWidget*)> counts)
        : m_Counts(std::move(counts))
    {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!m_Seen && event->type() == QEvent::Paint && object->isWidgetType()
            && m_Counts(static_cast<QWidget*>(object))) {
            m_Seen = true;
            // The rest of the window is drawn in the same pass: report once it is over.
            QMetaObject::invokeMethod(this, &FirstDrawing::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::printf("%lld\n", static_cast<long long>(Clock::now().time_since_epoch().count()));
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    }

    std::function<bool(const QWidget*)> m_Counts;
    bool m_Seen = false;
};

// The program's own start with the log replayed at once, as `kestrel -n -l <log> -t 0`.
int runClient(char* program, char* log)
{
    std::vector<QByteArray> arguments{program, "-n", "-l", log, "-t", "0"};
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(arguments.size());
    QApplication application(argc, argv.data());
    FirstDrawing drawing([](const QWidget* widget) { return viewOfMainWindow(widget->window()) != nullptr; });
    application.installEventFilter(&drawing);
    return runKestrel(application, argc, argv.data());
}

// Arguments: the fields, the window's width and height, the width of a field.
int runBare(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 6)
        return EXIT_FAILURE;
    const int count = std::atoi(argv[2]);
    ClientLook look;
    look.window = QSize(std::atoi(argv[3]), std::atoi(argv[4]));
    look.cellWidth = std::atoi(argv[5]);
    FirstDrawing drawing([](const QWidget*) { return true; });
    application.installEventFilter(&drawing);
    BareWindow window;
    for (int i = 0; i < count; ++i)
        editFields::place(window.gridLayout(),
                          editFields::bareField(QStringLiteral("Value %1").arg(i), window.grid(), look), i);
    window.show(look);
    return QApplication::exec();
}

// A protocol log that opens one connection and sends the command.
bool writeLog(const QString& path, const QByteArray& command)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write("LOGVERSION=2\n1:COMMENT:0:NEW\n1:ZRE:0:meta Connection {{frontEndID \"\"} {encoding "
                         "\"UTF-8\"} {version \"107\"}}\n\n1:ZRE:0:"
                         + command + "\n")
                  > 0;
}

// A home of its own for every start: settings, the single-instance socket, nothing of the user's.
QProcessEnvironment startEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    return environment;
}

// Nanoseconds from starting the process until it reported its window drawn.
double timeStart(const QStringList& arguments, const QString& home)
{
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(startEnvironment(home));
    // What the started program says (the client names the log it plays) is shown only when it failed:
    // it would stand inside the table.
    const auto start = Clock::now();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(startTimeout)) {
        process.kill();
        process.waitForFinished();
    }
    bool ok = false;
    const qint64 drawn = process.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "kestrel_bench: %s drew no window; it said:\n%s\n", qPrintable(arguments.first()),
                     process.readAllStandardError().constData());
        std::exit(EXIT_FAILURE);
    }
    return double(drawn - start.time_since_epoch().count());
}

} // namespace

bool isStartupChild(int argc, char** argv)
{
    return argc > 1 && (std::strcmp(argv[1], clientMode) == 0 || std::strcmp(argv[1], bareMode) == 0);
}

int runStartupChild(int argc, char** argv)
{
    if (std::strcmp(argv[1], clientMode) == 0)
        return argc > 2 ? runClient(argv[0], argv[2]) : EXIT_FAILURE;
    return runBare(argc, argv);
}

void runStartupBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nStart-up: from starting the process until the first window of an application, a Window > Form >\n"
                "Grid of N Edit fields, is drawn; the client replays a log holding the window (kestrel -n -l log\n"
                "-t 0), its monitor window shown as usual; best of %d\n"
                "floor: a bare Qt program drawing the same window at the client window's size\n\n"
                "       N   ms client    ms bare Qt    ratio\n",
                repeats);
    QTemporaryDir directory;
    const QString home = directory.filePath(QStringLiteral("home"));
    const size_t count = sizes.size();
    std::vector<QStringList> clientArguments;
    std::vector<QStringList> bareArguments;
    for (int size : sizes) {
        const QByteArray command = editFields::windowOfFields(size);
        const QString log = directory.filePath(QStringLiteral("start%1.log").arg(size));
        if (!writeLog(log, command)) {
            std::fprintf(stderr, "kestrel_bench: cannot write %s\n", qPrintable(log));
            std::exit(EXIT_FAILURE);
        }
        ClientLook look;
        buildThroughClient(monitor, command, 1, &look);
        clientArguments.push_back({QLatin1String(clientMode), log});
        bareArguments.push_back({QLatin1String(bareMode), QString::number(size), QString::number(look.window.width()),
                                 QString::number(look.window.height()), QString::number(look.cellWidth)});
    }
    std::vector<double> client(count, 0);
    std::vector<double> floor(count, 0);
    interleave(int(count), repeats, [&](int index, int round) {
        const size_t at = size_t(index);
        if (clientFirst(round))
            client.at(at) = keepBest(client.at(at), timeStart(clientArguments.at(at), home));
        floor.at(at) = keepBest(floor.at(at), timeStart(bareArguments.at(at), home));
        if (!clientFirst(round))
            client.at(at) = keepBest(client.at(at), timeStart(clientArguments.at(at), home));
    });
    for (size_t i = 0; i < count; ++i)
        std::printf("%8d %11.1f %13.1f %8.2f\n", sizes.at(i), client.at(i) / 1e6, floor.at(i) / 1e6,
                    client.at(i) / floor.at(i));
}
