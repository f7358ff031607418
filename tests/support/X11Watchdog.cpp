// Every test program on a real X server is linked with this watchdog. A menu or a box that stays
// open while nothing reaches the program from the window system (no key, no click, no window
// event) is one that nobody drives: the test waits in its event loop and would wait until ctest
// ends it. The watchdog closes it and fails the running test function, within seconds. A test
// function that blocks outside any event loop ends by Qt's own function time-out, set here far
// below ctest's.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

namespace {
// Longer than any pause between the steps of a test that drives a box, on a loaded machine.
constexpr int idleLimitMs = 10000;
constexpr int pollMs = 200;
// Longer than any test function on a real X server takes on a loaded machine.
constexpr int functionTimeoutMs = 240000;
// Boxes inside boxes close one by one; more than this is not a test's doing.
constexpr int maxNested = 16;

QWidget* openPopupOrBox()
{
    QWidget* open = QApplication::activePopupWidget();
    return open ? open : QApplication::activeModalWidget();
}

QString describe(const QWidget* widget)
{
    const QString title = widget->windowTitle();
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), title.isEmpty() ? widget->objectName() : title);
}

void closeWidget(QWidget* widget)
{
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else
        widget->close();
    // A box that refuses to close (a message box without an escape button) is hidden: its loop ends.
    if (widget->isVisible())
        widget->hide();
}

class OpenBoxWatchdog : public QObject
{
public:
    OpenBoxWatchdog()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
        m_Quiet.start();
        startTimer(pollMs);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Spontaneous events are those the window system sent: input and window changes.
        if (event->spontaneous())
            m_Quiet.start();
        return false;
    }

    void timerEvent(QTimerEvent*) override
    {
        if (!openPopupOrBox() || m_Quiet.elapsed() < idleLimitMs)
            return;
        QStringList closed;
        for (int nested = 0; nested < maxNested; ++nested) {
            QWidget* open = openPopupOrBox();
            if (!open)
                break;
            closed.append(describe(open));
            closeWidget(open);
        }
        m_Quiet.start();
        const QString message = QStringLiteral("left open with nothing happening for %1 s, closed by the harness: %2")
                                    .arg(idleLimitMs / 1000)
                                    .arg(closed.join(QStringLiteral(", ")));
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        else
            qCritical("%s", qPrintable(message));
    }

private:
    QElapsedTimer m_Quiet;
};

void startWatchdog()
{
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(functionTimeoutMs));
    new OpenBoxWatchdog;
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWatchdog)
