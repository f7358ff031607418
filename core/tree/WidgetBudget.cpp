/*
 * Keeps the counts behind the widget bounds. Each widget filed by take is remembered with its
 * window and weight, so release gives back exactly what it took. Each item a node builds besides
 * widgets counts one through takeBuilt. The command weight only grows until startCommand resets
 * it, while the application weight falls again on release, releaseBuilt and releaseNode. The
 * per-window limit is fixed at construction from the stack the process has then, so
 * raiseStackLimit must run before the budget is built.
 */
#include "core/tree/WidgetBudget.h"

#include <sys/resource.h>

#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"

namespace {
// The window a node's widgets are painted with; nodes outside any window share one count.
const Node* windowOf(const Node* node)
{
    // A window node counts against itself, so its own widget shares one count with its contents.
    return node->kind() == NodeKind::Window ? node : node->windowNode();
}

// A record list's own widget (not the cells a matrix files under it) weighs as its views and timers do,
// a window's as its frames, bars, status bar and window of the window system do.
int weightOf(const QWidget* widget, const Node* node)
{
    const int kind = node->kind();
    const bool heavy = kind == NodeKind::Table || kind == NodeKind::Matrix || kind == NodeKind::Window;
    // Only the node's own widget is heavy: a cell widget filed under a Table or Matrix node weighs
    // 1.
    return heavy && widget == node->widget() ? WidgetBudget::heavyWidgetWeight : 1;
}
} // namespace

WidgetBudget::WidgetBudget()
    : m_WindowWidgets(windowWidgetsForStack())
{}

void WidgetBudget::raiseStackLimit()
{
    rlimit limit{};
    // Leaves the limit alone when it cannot be read, is unlimited, or already reaches the wanted
    // 64 MiB.
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wantedStack)
        return;
    // The main thread's stack grows up to the soft limit of the moment it grows.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(wantedStack) : qMin(limit.rlim_max, rlim_t(wantedStack));
    setrlimit(RLIMIT_STACK, &limit);
}

int WidgetBudget::windowWidgetsForStack()
{
    rlimit limit{};
    // An unreadable limit gives 0, so take refuses the first widget of every window.
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return 0;
    return windowWidgetsFor(limit.rlim_cur == RLIM_INFINITY ? wantedStack
                                                            : qsizetype(qMin(limit.rlim_cur, rlim_t(wantedStack))));
}

int WidgetBudget::windowWidgetsFor(qsizetype stack)
{
    // Example: 8 MiB gives (8388608 - 262144) / 1024 = 7936 widgets; 64 MiB gives 65280, capped at
    // 16384; below 256 KiB the negative result clamps to 0.
    return int(qBound(qsizetype(0), (stack - stackKept) / stackPerWidget, qsizetype(maxWindowWidgets)));
}

QString WidgetBudget::take(const QWidget* widget, const Node* node)
{
    // A widget already filed is not counted twice.
    if (m_Filed.contains(widget))
        return {};
    const Filed filed{windowOf(node), weightOf(widget, node)};
    m_Filed.insert(widget, filed);
    m_CommandWeight += filed.weight;
    m_ApplicationWeight += filed.weight;
    // The per-window check comes before excess, so its message wins; the weights are already added
    // when it refuses.
    if (++m_WidgetsOf[filed.window] > m_WindowWidgets)
        return QStringLiteral("more than %1 widgets in one window").arg(m_WindowWidgets);
    return excess();
}

QString WidgetBudget::takeBuilt(const Node* node)
{
    ++m_BuiltBy[node];
    ++m_CommandWeight;
    ++m_ApplicationWeight;
    return excess();
}

QString WidgetBudget::excess() const
{
    if (m_CommandWeight > maxCommandWeight)
        return QStringLiteral("more than %1 widgets, menu entries and actions built by one command (a table, "
                              "matrix or window counts as %2)")
            .arg(maxCommandWeight)
            .arg(heavyWidgetWeight);
    if (m_ApplicationWeight > maxApplicationWeight)
        return QStringLiteral("more than %1 widgets, menu entries and actions in one application (a table, "
                              "matrix or window counts as %2)")
            .arg(maxApplicationWeight)
            .arg(heavyWidgetWeight);
    return {};
}

void WidgetBudget::release(const QWidget* widget)
{
    const auto filed = m_Filed.constFind(widget);
    if (filed == m_Filed.constEnd())
        return;
    // Only the application weight drops; the command weight keeps what this command took.
    m_ApplicationWeight -= filed->weight;
    const auto count = m_WidgetsOf.find(filed->window);
    // The window's entry is dropped at zero, so the hash holds only windows that still have
    // widgets.
    if (count != m_WidgetsOf.end() && --count.value() <= 0)
        m_WidgetsOf.erase(count);
    m_Filed.erase(filed);
}

void WidgetBudget::releaseBuilt(const Node* node)
{
    const auto built = m_BuiltBy.find(node);
    if (built == m_BuiltBy.end())
        return;
    --m_ApplicationWeight;
    if (--built.value() <= 0)
        m_BuiltBy.erase(built);
}

void WidgetBudget::releaseNode(const Node* node)
{
    // Drops all of the node's built items at once; the node's widgets are released separately
    // through release.
    if (const auto built = m_BuiltBy.constFind(node); built != m_BuiltBy.constEnd()) {
        m_ApplicationWeight -= built.value();
        m_BuiltBy.erase(built);
    }
}
