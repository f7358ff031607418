#include "core/tree/ControllerUI.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <algorithm>

#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"

namespace {
const QLatin1Char quote('"');

// Keys wait while nobody can take them; look again after this long.
constexpr int typeAheadRetryDelay = 100;

bool isExplicitlyHidden(const QWidget* widget)
{
    return widget->testAttribute(Qt::WA_WState_Hidden) && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool isInterruptAction(const Node* action)
{
    return action && action->kind() == NodeKind::LocalAction
           && action->attribute(attrs::internalActionName) == keyWords::interrupt;
}
} // namespace

ControllerUI::ControllerUI(Controller* controller, View* view)
    : m_Controller(controller)
    , m_View(view)
{
    m_FlushTimer.setSingleShot(true);
    connect(&m_FlushTimer, &QTimer::timeout, this, &ControllerUI::flush);
}

ControllerUI::~ControllerUI() = default;

bool ControllerUI::hasPendingEvents() const
{
    return !m_Queue.isEmpty() || !m_TypeAhead.empty() || !m_FunctionCallEvents.isEmpty();
}

void ControllerUI::queueAttributeChange(Node* node, const QString& name, const QString& value, bool force)
{
    const QString escaped = escapeEventValue(value);
    auto pending = m_PendingAttributes.find(node);
    if (!force && escaped == node->escapedAttribute(name)) {
        // Back to the ZRE's value: an earlier pending change must not go out.
        if (pending != m_PendingAttributes.end())
            pending->remove(name);
        return;
    }
    if (pending == m_PendingAttributes.end()) {
        m_PendingAttributes[node].insert(name, escaped);
        const QueuedEvent record{node, QueuedEvent::Configure, QString(), force};
        if (!m_Queue.contains(record))
            m_Queue.append(record);
    } else {
        pending->insert(name, escaped);
    }
    scheduleFlush();
}

void ControllerUI::reportFocusNode()
{
    if (Node* focus = m_View->focusNode())
        focus->reportCursor();
}

void ControllerUI::queueActionEvent(Node* actionNode)
{
    if (!m_View->isInteractive())
        return;
    // Keys typed before it must reach the runtime system first: the action
    // waits behind them (one the replayed key itself makes goes at once).
    if (!m_TypeAhead.empty() && !m_Replaying) {
        if (m_TypeAhead.back().action != actionNode)
            m_TypeAhead.push_back({nullptr, actionNode});
        scheduleFlush();
        return;
    }
    appendAction(actionNode);
}

void ControllerUI::appendAction(Node* actionNode)
{
    reportFocusNode();
    const QueuedEvent record{actionNode, QueuedEvent::Action, QString(), false};
    if (!m_Queue.contains(record))
        m_Queue.append(record);
    scheduleFlush();
}

void ControllerUI::queueKeyEvent(const QString& keyName, int nodeId)
{
    reportFocusNode();
    Node* node = nodeId == noNode ? nullptr : m_View->nodeById(nodeId);
    const QueuedEvent record{node, QueuedEvent::Key, keyName, false};
    if (!node || !m_Queue.contains(record))
        m_Queue.append(record);
    scheduleFlush();
}

bool ControllerUI::perform(Node* action)
{
    auto* performer = nodeRole<ActionNode>(action);
    if (!performer)
        return false;
    performer->perform();
    return true;
}

bool ControllerUI::triggerAction(const QString& actionName)
{
    return perform(m_View->actionRegistry().findAction(actionName));
}

void ControllerUI::requestClose(Node* windowNode)
{
    reportFocusNode();
    if (windowNode->id() == 0) {
        triggerAction(keyWords::close);
        return;
    }
    Node* action = m_View->actionRegistry().findAction(keyWords::close);
    if (action && action->windowNode() == windowNode)
        perform(action);
}

void ControllerUI::sendDestroyEvent(const QString& status, const QString& message)
{
    m_View->setClosing();
    // Messages name containers and nodes the peers chose: escaped as every event value.
    m_Controller->sendEvent(QStringLiteral("{  DestroyEvent  0 { { status \"") + escapeEventValue(status)
                                + QStringLiteral("\" } { message \"") + escapeEventValue(message)
                                + QStringLiteral("\"} } } "),
                            true);
}

void ControllerUI::addFunctionCallEvent(const QString& text)
{
    m_FunctionCallEvents.append(text);
    scheduleFlush();
}

void ControllerUI::takePendingKeys(View* source)
{
    // The keys go to the application that takes the keyboard; the source's
    // actions stay for its own runtime system.
    std::vector<TypedInput>& pending = source->eventQueue().m_TypeAhead;
    std::vector<TypedInput> actions;
    for (TypedInput& input : pending)
        (input.key ? m_TypeAhead : actions).push_back(std::move(input));
    pending = std::move(actions);
    scheduleFlush();
    source->eventQueue().scheduleFlush();
}

void ControllerUI::dropEventsOf(Node* node)
{
    m_PendingAttributes.remove(node);
    std::erase_if(m_TypeAhead, [node](const TypedInput& input) { return input.action == node; });
    if (m_Queue.isEmpty())
        return;
    m_Queue.removeIf([node](const QueuedEvent& record) { return record.node == node; });
}

void ControllerUI::scheduleFlush()
{
    if (hasPendingEvents())
        m_FlushTimer.start(0);
}

void ControllerUI::flush()
{
    if (m_Controller->hasToken() || m_Controller->isInterfaceBusy())
        return;
    if (!m_FunctionCallEvents.isEmpty()) {
        m_Controller->sendEvent(m_FunctionCallEvents.takeFirst(), false);
        return;
    }
    if (m_Queue.isEmpty()) {
        replayOneKey();
        return;
    }
    const QString text = buildEventText();
    // Changes that went back to the runtime system's values leave nothing to
    // send: the keys typed meanwhile must not wait for the next one.
    if (text.isEmpty())
        replayOneKey();
    else
        m_Controller->sendEvent(text, false);
}

void ControllerUI::replayOneKey()
{
    if (m_TypeAhead.empty())
        return;
    if (Node* action = m_TypeAhead.front().action) {
        m_TypeAhead.erase(m_TypeAhead.begin());
        appendAction(action);
        return;
    }
    QWidget* target = m_View->focusWidget();
    if (!target || isExplicitlyHidden(target->window())) {
        m_FlushTimer.start(typeAheadRetryDelay);
        return;
    }
    const std::unique_ptr<QKeyEvent> event = std::move(m_TypeAhead.front().key);
    m_TypeAhead.erase(m_TypeAhead.begin());
    m_Replaying = event.get();
    QCoreApplication::sendEvent(target, event.get());
    m_Replaying = nullptr;
    scheduleFlush();
}

QString ControllerUI::buildEventText()
{
    QString configure;
    QString events;
    for (const QueuedEvent& record : std::as_const(m_Queue)) {
        if (record.kind == QueuedEvent::Configure)
            configure += configurePart(record);
        else
            events += eventPart(record);
    }
    m_PendingAttributes.clear();
    m_Queue.clear();
    return configure + events;
}

QString ControllerUI::configurePart(const QueuedEvent& record) const
{
    const auto pending = m_PendingAttributes.constFind(record.node);
    if (pending == m_PendingAttributes.constEnd())
        return QString();
    QString items;
    for (auto it = pending->constBegin(); it != pending->constEnd(); ++it) {
        if (record.forced || it.value() != record.node->escapedAttribute(it.key()))
            items +=
                QStringLiteral("{ ") + it.key() + QLatin1Char(' ') + quote + it.value() + quote + QStringLiteral(" } ");
    }
    if (items.isEmpty())
        return QString();
    return QStringLiteral("{ ConfigureEvent 0 { { idRef \"") + record.node->idRef() + QStringLiteral("\" } ") + items
           + QStringLiteral("} }");
}

QString ControllerUI::eventPart(const QueuedEvent& record) const
{
    if (record.kind == QueuedEvent::Action)
        return QStringLiteral("{ ActionEvent 0 { { idRef \"") + record.node->idRef() + QStringLiteral("\"} } } ");
    // A local action's id means nothing to the ZRE: its key goes as the key.
    if (const Node* action = m_View->actionRegistry().findByAccelerator(record.name);
        action && action->kind() != NodeKind::LocalAction)
        return QStringLiteral("{ ActionEvent 0 { { idRef ") + action->idRef() + QStringLiteral("} } } ");
    QString text = QStringLiteral("{ KeyEvent 0 { { keyName \"") + record.name + quote + QLatin1Char('}');
    if (record.node)
        text += QStringLiteral("  { idRef \"") + record.node->idRef() + quote + QLatin1Char('}');
    return text + QStringLiteral(" } } ");
}

bool ControllerUI::isReadyForInput() const
{
    return m_View->isInteractive() && !m_Controller->hasToken() && !m_Controller->isExecuteBusy()
           && !hasPendingEvents();
}

bool ControllerUI::handleKeyPress(QKeyEvent* event)
{
    QWidget* focus = m_View->focusWidget();
    if (!m_KeypadSeparator.isEmpty() && event->key() == Qt::Key_Period
        && event->modifiers().testFlag(Qt::KeypadModifier)) {
        if (focus)
            deliverSeparator(focus, event);
        return true;
    }
    const QString name = keyName(event->key(), event->modifiers());
    if (activateStartMenu(name))
        return true;
    ActionRegistry& registry = m_View->actionRegistry();
    Node* action = registry.findByAccelerator(name);
    if (!action && !event->text().isEmpty())
        action = registry.findByAcceleratorChar(event->text());
    const bool controlAlone = event->key() == Qt::Key_Control;
    if (!isInterruptAction(action) && !controlAlone && event != m_Replaying && !isReadyForInput()) {
        if (!event->isAutoRepeat())
            m_TypeAhead.push_back({std::unique_ptr<QKeyEvent>(event->clone()), nullptr});
        scheduleFlush();
        return true;
    }
    if (action && action->attribute(attrs::active) == values::one && action->parent()
        && action->parent()->attribute(attrs::active) == values::one && perform(action))
        return true;
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        m_View->toggleInsertMode();
        return true;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QWidget* target = focus ? focus : QApplication::activeWindow();
        if (target)
            QCoreApplication::postEvent(
                target, new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(), target->mapToGlobal(QPoint())));
        return true;
    }
    return false;
}

void ControllerUI::deliverSeparator(QWidget* focus, QKeyEvent* typed)
{
    // Sent, not posted: the keys typed after it may already wait in the
    // window system's queue, and a posted key would go after them.
    QKeyEvent separator(QEvent::KeyPress, m_KeypadSeparator.at(0).unicode(), Qt::NoModifier, m_KeypadSeparator, false,
                        1);
    // A replayed key's replacement is replayed too, not typed ahead again.
    if (typed == m_Replaying)
        m_Replaying = &separator;
    QCoreApplication::sendEvent(focus, &separator);
    if (m_Replaying == &separator)
        m_Replaying = typed;
}

bool ControllerUI::activateStartMenu(const QString& name)
{
    Node* window = m_View->currentWindow();
    const WindowRole* windowRole = nodeRole<WindowRole>(window);
    if (!windowRole || windowRole->startMenuAccelerator().toUpper() != name.toUpper())
        return false;
    QString position = window->attribute(styleAttrs::startMenuPosition);
    if (position.isNull())
        position = window->styleAttribute(styleAttrs::startMenuPosition);
    if (position != values::poptree)
        return false;
    View* owner = m_View->startMenu() ? m_View : m_View->containerView();
    if (StartMenuRole* menu = owner ? nodeRole<StartMenuRole>(owner->startMenu()) : nullptr)
        menu->activate();
    return true;
}

QString keyName(int key, Qt::KeyboardModifiers state)
{
    QStringList parts;
    if (key != 0) {
        switch (key) {
        case Qt::Key_Minus:
            parts << QStringLiteral("MINUS");
            break;
        case Qt::Key_Escape:
            parts << QStringLiteral("ESCAPE");
            break;
        case Qt::Key_Backtab:
            parts << QStringLiteral("TAB");
            break;
        case Qt::Key_Backspace:
            parts << QStringLiteral("BACKSPACE");
            break;
        case Qt::Key_Insert:
            parts << QStringLiteral("INSERT");
            break;
        case Qt::Key_Delete:
            parts << QStringLiteral("DELETE");
            break;
        case Qt::Key_PageUp:
            parts << QStringLiteral("PRIOR");
            break;
        case Qt::Key_PageDown:
            parts << QStringLiteral("NEXT");
            break;
        default:
            parts << QKeySequence(key).toString(QKeySequence::PortableText).toUpper();
        }
    }
    if (state.testFlag(Qt::ShiftModifier))
        parts << QStringLiteral("Shift");
    if (state.testFlag(Qt::AltModifier))
        parts << QStringLiteral("Alt");
    if (state.testFlag(Qt::ControlModifier))
        parts << QStringLiteral("Control");
    std::sort(parts.begin(), parts.end());
    QString name;
    for (const QString& part : std::as_const(parts))
        name += part + QLatin1Char('-');
    return name;
}

QString escapeEventValue(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\\':
        case '"':
        case '$':
        case '{':
        case '}':
            result += QLatin1Char('\\');
            result += c;
            break;
        default:
            result += c;
        }
    }
    return result;
}
