/*
 * Measures what one typed key costs in a line edit or text edit that already holds a value of a
 * given size, through the client and through a bare Qt widget. keysThroughClient builds the field
 * from an om command, takes the focused widget, puts the cursor at the start and types keysPerRun
 * synthetic keys. It then checks that every key lengthened the text. keysWithQt does the same on a
 * QLineEdit or QTextEdit in a QMainWindow. runKeyBench interleaves both sides over the sizes and
 * prints per-key microseconds, the ratio to Qt and the growth against the first size.
 */
#include "bench/KeyBench.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "bench/BenchTiming.h"
#include "core/net/ControllerVM.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {

using namespace benchTiming;

// Keys typed per measurement; their mean is one key's cost.
constexpr int keysPerRun = 20;
// Characters of one line of a text edit's value.
constexpr int lineLength = 80;

struct FieldKind
{
    const char* name;
    const char* decoration;
    bool multiLine;
};

const FieldKind fieldKinds[] = {
    {"line edit", "Edit", false},
    {"text edit", "TextEdit", true},
};

// A value of the size: one line for a line edit, lines of lineLength characters for a text edit.
QString valueOf(int size, bool multiLine)
{
    QString value;
    value.reserve(size);
    for (int i = 0; i < size; ++i)
        value += multiLine && i % (lineLength + 1) == lineLength ? QLatin1Char('\n') : QChar(u'a' + i % 26);
    return value;
}

QByteArray fieldCommand(const FieldKind& kind, int size)
{
    QString value = valueOf(size, kind.multiLine);
    // Each newline becomes the two characters backslash and n, so the value stays on one line
    // inside the quoted om string.
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // The limit leaves room for the typed keys: every key is taken.
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"bench\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {{FormField 3 {{colName \"c\"} {active \"1\"} {dialogType \"Input\"} "
                          "{value \"%1\"}} {{%2 103 {{posY \"0\"} {posX \"0\"} {width \"40\"} {height \"5\"} "
                          "{maxLength \"%3\"}} {}}}}}}}}}}}}}\n")
        .arg(value, QLatin1String(kind.decoration))
        .arg(2 * size + 1000)
        .toLatin1();
}

void settle()
{
    QCoreApplication::processEvents();
}

// Types the keys into the widget as the window system delivers them, each painted before the next.
double typeKeys(QWidget* target)
{
    const auto start = Clock::now();
    for (int i = 0; i < keysPerRun; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(target, &release);
        // Events are processed after every key, so each key is painted before the next and the
        // mean includes painting.
        settle();
    }
    // The total in nanoseconds is divided by keysPerRun, giving the mean cost of one key.
    return elapsedNs(start) / keysPerRun;
}

// The cursor at the start of the text, nothing selected: both sides insert at the same place.
void placeCursorAtStart(QWidget* target)
{
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->QLineEdit::setCursorPosition(0);
    else if (auto* text = qobject_cast<QTextEdit*>(target))
        text->moveCursor(QTextCursor::Start);
}

int typedLength(QWidget* target)
{
    if (auto* line = qobject_cast<QLineEdit*>(target))
        return int(line->text().size());
    if (auto* text = qobject_cast<QTextEdit*>(target))
        return text->document()->characterCount() - 1;
    return 0;
}

double keysThroughClient(Monitor& monitor, const FieldKind& kind, int size)
{
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    const QByteArray build = fieldCommand(kind, size);
    receiveAll(*controller, build);
    // Node 3 is the FormField that fieldCommand gives focus to. Waiting until it is shown means
    // the focus widget can be read next.
    waitUntilShown(controller->view().nodeById(3));
    settleAndPaint();
    QWidget* target = controller->view().focusWidget();
    if (!target) {
        std::fprintf(stderr, "kestrel_bench: the %s has no widget to type into\n", kind.name);
        std::exit(EXIT_FAILURE);
    }
    placeCursorAtStart(target);
    settle();
    const int before = typedLength(target);
    const double ns = typeKeys(target);
    // Dropped keys would make the time meaningless, so the run exits unless the length grew by
    // exactly keysPerRun.
    if (typedLength(target) != before + keysPerRun) {
        std::fprintf(stderr, "kestrel_bench: the %s took %d of %d keys\n", kind.name, typedLength(target) - before,
                     keysPerRun);
        std::exit(EXIT_FAILURE);
    }
    // The client is torn down only after the timing, and posted events are settled afterwards, so
    // one run's teardown is not counted in the next run's time.
    controller.reset();
    settlePosted();
    return ns;
}

double keysWithQt(const FieldKind& kind, int size)
{
    QMainWindow window;
    QWidget* target = nullptr;
    if (kind.multiLine) {
        auto* edit = new QTextEdit(&window);
        edit->setPlainText(valueOf(size, true));
        target = edit;
    } else {
        auto* edit = new QLineEdit(&window);
        // As the client's: its own limit is checked in sent units, Qt's stays out of the way.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setText(valueOf(size, false));
        target = edit;
    }
    window.setCentralWidget(target);
    window.show();
    // Focus, a full paint and the cursor placement all come before typeKeys, as on the client
    // side, so only the keys are timed.
    target->setFocus();
    settleAndPaint();
    placeCursorAtStart(target);
    settle();
    return typeKeys(target);
}

} // namespace

void runKeyBench(Monitor& monitor, const std::vector<int>& valueSizes, int repeats)
{
    std::printf("\nOne key typed into a field holding a value of the size (cursor at the start), delivered, taken\n"
                "and painted; mean of %d keys, best of %d\n"
                "floor: the bare QLineEdit or QTextEdit in a main window taking the same keys over the same text\n\n"
                "  field      value chars   us client/key   us bare Qt/key   ratio   growth\n",
                keysPerRun, repeats);
    for (const FieldKind& kind : fieldKinds) {
        const size_t count = valueSizes.size();
        std::vector<double> client(count, 0);
        std::vector<double> floor(count, 0);
        // For each size in each round, clientFirst(round) decides whether the client runs before
        // or after bare Qt, so the order of the two sides can differ from round to round.
        interleave(int(count), repeats, [&](int index, int round) {
            const size_t at = size_t(index);
            if (clientFirst(round))
                client.at(at) = keepBest(client.at(at), keysThroughClient(monitor, kind, valueSizes.at(at)));
            floor.at(at) = keepBest(floor.at(at), keysWithQt(kind, valueSizes.at(at)));
            if (!clientFirst(round))
                client.at(at) = keepBest(client.at(at), keysThroughClient(monitor, kind, valueSizes.at(at)));
        });
        for (size_t i = 0; i < count; ++i)
            std::printf("  %-10s %11d %15.1f %16.1f %7.2f %8.2f\n", kind.name, valueSizes.at(i), client.at(i) / 1000,
                        floor.at(i) / 1000, client.at(i) / floor.at(i), client.at(i) / client.front());
    }
}
