#include "core/tree/WidgetBudget.h"

#include <sys/resource.h>

#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"

namespace {
// The window a node's widgets are painted with; nodes outside any window share one count.
const Node* windowOf(const Node* node)
{
    return node->kind() == NodeKind::Window ? node : node->windowNode();
}

// A record list's own widget (not the cells a matrix files under it) weighs as its views and timers do.
int weightOf(const QWidget* widget, const Node* node)
{
    const int kind = node->kind();
    const bool recordList = kind == NodeKind::Table || kind == NodeKind::Matrix;
    return recordList && widget == node->widget() ? WidgetBudget::recordListWeight : 1;
}
} // namespace

WidgetBudget::WidgetBudget()
    : m_WindowWidgets(windowWidgetsForStack())
{}

void WidgetBudget::raiseStackLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wantedStack)
        return;
    // The main thread's stack grows up to the soft limit of the moment it grows.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(wantedStack) : qMin(limit.rlim_max, rlim_t(wantedStack));
    setrlimit(RLIMIT_STACK, &limit);
}

int WidgetBudget::windowWidgetsForStack()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return 0;
    return windowWidgetsFor(limit.rlim_cur == RLIM_INFINITY ? wantedStack
                                                            : qsizetype(qMin(limit.rlim_cur, rlim_t(wantedStack))));
}

int WidgetBudget::windowWidgetsFor(qsizetype stack)
{
    return int(qBound(qsizetype(0), (stack - stackKept) / stackPerWidget, qsizetype(maxWindowWidgets)));
}

QString WidgetBudget::take(const QWidget* widget, const Node* node)
{
    if (m_Filed.contains(widget))
        return {};
    const Filed filed{windowOf(node), weightOf(widget, node)};
    m_Filed.insert(widget, filed);
    m_CommandWeight += filed.weight;
    m_ApplicationWeight += filed.weight;
    if (++m_WidgetsOf[filed.window] > m_WindowWidgets)
        return QStringLiteral("more than %1 widgets in one window").arg(m_WindowWidgets);
    if (m_CommandWeight > maxCommandWeight)
        return QStringLiteral("more than %1 widgets built by one command (a table or matrix counts as %2)")
            .arg(maxCommandWeight)
            .arg(recordListWeight);
    if (m_ApplicationWeight > maxApplicationWeight)
        return QStringLiteral("more than %1 widgets in one application (a table or matrix counts as %2)")
            .arg(maxApplicationWeight)
            .arg(recordListWeight);
    return {};
}

void WidgetBudget::release(const QWidget* widget)
{
    const auto filed = m_Filed.constFind(widget);
    if (filed == m_Filed.constEnd())
        return;
    m_ApplicationWeight -= filed->weight;
    const auto count = m_WidgetsOf.find(filed->window);
    if (count != m_WidgetsOf.end() && --count.value() <= 0)
        m_WidgetsOf.erase(count);
    m_Filed.erase(filed);
}
