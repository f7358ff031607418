/*
 * Answers the front calls that read or set the active window, naming each window by its object
 * path. Setting a window by its path does not act at once. The path is kept, and the timer retries
 * finding that widget at each interval until it exists. Setting the current window, or an empty
 * path, stops any retry.
 */
#include "core/protocol/FCDebugger.h"

#include <QApplication>
#include <QWidget>

#include "core/protocol/Names.h"
#include "core/protocol/WidgetPath.h"
#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"

namespace {
QString activeWindowPath()
{
    return objectPath(QApplication::activeWindow());
}
} // namespace

FCDebugger::FCDebugger(FrontCallRegistry* registry)
    : FrontCallModule(registry)
{
    connect(&m_Timer, &QTimer::timeout, this, &FCDebugger::timerfunc);
    addFunction(frontCalls::setactivewindow, 1, [this] { setActiveWindow(); });
    const auto sendActive = [this] { sendString(0, activeWindowPath()); };
    addFunction(frontCalls::getactivewindow, anyCount, sendActive);
    addFunction(frontCalls::getcurrentwindow, anyCount, sendActive);
}

void FCDebugger::dispatch(const QString& functionName)
{
    // Names are matched in lower case, so a call is found whatever case it arrives in.
    FrontCallModule::dispatch(functionName.toLower());
}

void FCDebugger::setActiveWindow()
{
    const QString before = activeWindowPath();
    const QString path = value(0);
    if (path.isEmpty() || path.toLower() == frontCallWords::current) {
        activateCurrentWindow();
    } else {
        m_Path = path;
        m_Timer.start(retryInterval);
    }
    // The answer is the window that was active before the call, whether or not the new one has
    // been found yet.
    sendString(0, before);
}

void FCDebugger::activateCurrentWindow()
{
    m_Timer.stop();
    m_Path.clear();
    if (view().activateCurrentWindow())
        return;
    const Node* root = view().rootNode();
    // When the View activates no window itself, a container's root widget is activated only if no
    // current window is set.
    if (root && root->hasWidget() && view().uiType() == UiType::Container && !view().currentWindow())
        root->widget()->activateWindow();
}

void FCDebugger::timerfunc()
{
    if (m_Path.isEmpty()) {
        m_Timer.stop();
        return;
    }
    QWidget* window = findWidgetByPath(m_Path);
    // A path that is not found yet leaves the timer running for the next try.
    if (!window)
        return;
    window->activateWindow();
    m_Path.clear();
    m_Timer.stop();
}
