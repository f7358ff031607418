/*
 * Queues what the user does for the runtime system (attribute changes, action and key events,
 * function calls) and sends it through the Controller one message at a time, and only while the
 * Controller holds no token and the interface is not busy. Input that comes while the client is
 * not ready waits in a type-ahead list, together with any action queued behind it, and is replayed
 * in order once the queue is empty. A single-shot zero-delay timer runs flush, and each queuing
 * step calls scheduleFlush. Key presses become actions through the View's ActionRegistry; the free
 * functions build key names and escape event values.
 */
#include "core/tree/ControllerUI.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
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

// True only for a widget that an explicit hide() made hidden, not for one that was simply never
// shown.
bool isExplicitlyHidden(const QWidget* widget)
{
    return widget->testAttribute(Qt::WA_WState_Hidden) && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// handleKeyPress lets this action through even while input waits.
bool isInterruptAction(const Node* action)
{
    return action && action->kind() == NodeKind::LocalAction
           && action->attribute(attrs::internalActionName) == keyWords::interrupt;
}

// The rest of a mouse gesture whose press went through at once goes through too.
bool continuesGesture(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove;
}

// Qt delivers a drop only to the widget that took the drag's entry: a drop that waited enters again.
void announceDrop(QObject* target, const QDropEvent* drop)
{
    QDragEnterEvent enter(drop->position().toPoint(), drop->possibleActions(), drop->mimeData(), drop->buttons(),
                          drop->modifiers());
    QCoreApplication::sendEvent(target, &enter);
}

// A copy of the mime data's formats: a drop's data belongs to its drag, which ends with the drop.
std::unique_ptr<QMimeData> copyOf(const QMimeData* source)
{
    // An absent source gives empty mime data.
    auto copy = std::make_unique<QMimeData>();
    if (source) {
        for (const QString& format : source->formats())
            copy->setData(format, source->data(format));
    }
    return copy;
}
} // namespace

// An entry with only an action; when it is replayed, it becomes a queued action event.
ControllerUI::TypedInput ControllerUI::TypedInput::of(Node* action)
{
    TypedInput input;
    input.action = action;
    return input;
}

ControllerUI::TypedInput ControllerUI::TypedInput::of(const QEvent* event, QObject* target)
{
    TypedInput input;
    // Cloned, because Qt's event is gone once the handler returns. A null target marks a key,
    // which goes to whatever widget has the focus when it is replayed.
    input.event.reset(event->clone());
    input.isKey = !target;
    input.target = target;
    return input;
}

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
    // The comparison is between escaped forms. Example: a field edited to "x" and back to its old
    // value takes its pending change out and queues nothing.
    const QString escaped = escapeEventValue(value);
    auto pending = m_PendingAttributes.find(node);
    if (!force && escaped == node->escapedAttribute(name)) {
        // Back to the ZRE's value: an earlier pending change must not go out.
        if (pending != m_PendingAttributes.end())
            pending->remove(name);
        return;
    }
    // One Configure record per node; later changes only update its pending map.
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
    // Outside interactive mode, actions are dropped.
    if (!m_View->isInteractive())
        return;
    // Keys typed before it must reach the runtime system first: the action
    // waits behind them (one the replayed key itself makes goes at once).
    if (!m_TypeAhead.empty() && !m_Replaying) {
        // The same action right behind itself is not queued twice.
        if (m_TypeAhead.back().action != actionNode)
            m_TypeAhead.push_back(TypedInput::of(actionNode));
        scheduleFlush();
        return;
    }
    appendAction(actionNode);
}

void ControllerUI::appendAction(Node* actionNode)
{
    // The focus node reports its cursor before the action record is queued.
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
    // A key without a node is always appended, so repeated global keys each go out; a key for a
    // node collapses with an identical queued one.
    if (!node || !m_Queue.contains(record))
        m_Queue.append(record);
    scheduleFlush();
}

bool ControllerUI::perform(Node* action)
{
    // False for any node that is not an ActionNode, including null.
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
    // Window 0 closes through whichever close action was filed last; any other window closes only
    // through a close action inside that window.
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
    std::vector<TypedInput> stays;
    // Entries left in pending have been moved from; the assignment replaces them all.
    for (TypedInput& input : pending)
        (input.isKey ? m_TypeAhead : stays).push_back(std::move(input));
    pending = std::move(stays);
    scheduleFlush();
    source->eventQueue().scheduleFlush();
}

void ControllerUI::dropEventsOf(Node* node)
{
    // The node's pending attributes, waiting actions and queued records all go, so none of them
    // can reach a deleted node.
    m_PendingAttributes.remove(node);
    std::erase_if(m_TypeAhead, [node](const TypedInput& input) { return input.action == node; });
    if (m_Queue.isEmpty())
        return;
    m_Queue.removeIf([node](const QueuedEvent& record) { return record.node == node; });
}

void ControllerUI::scheduleFlush()
{
    // Restarting the timer while it runs only moves its time-out.
    if (hasPendingEvents())
        m_FlushTimer.start(0);
}

void ControllerUI::flush()
{
    // Nothing here restarts the timer; the next scheduleFlush does.
    if (m_Controller->hasToken() || m_Controller->isInterfaceBusy())
        return;
    // Function calls go first, one per flush, each in its own message.
    if (!m_FunctionCallEvents.isEmpty()) {
        m_Controller->sendEvent(m_FunctionCallEvents.takeFirst(), false);
        return;
    }
    if (m_Queue.isEmpty()) {
        replayOneInput();
        return;
    }
    const QString text = buildEventText();
    // Changes that went back to the runtime system's values leave nothing to
    // send: the keys typed meanwhile must not wait for the next one.
    if (text.isEmpty())
        replayOneInput();
    else
        m_Controller->sendEvent(text, false);
}

void ControllerUI::replayOneInput()
{
    if (m_TypeAhead.empty())
        return;
    // The front entry waits until its turn; an action at the front just becomes a queued action
    // event.
    TypedInput& front = m_TypeAhead.front();
    if (Node* action = front.action) {
        m_TypeAhead.erase(m_TypeAhead.begin());
        appendAction(action);
        return;
    }
    QObject* target = front.target;
    if (front.isKey) {
        QWidget* focus = m_View->focusWidget();
        // Without a focus widget, or while its window is explicitly hidden, the key stays at the
        // front and is tried again after 100 ms.
        if (!focus || isExplicitlyHidden(focus->window())) {
            m_FlushTimer.start(typeAheadRetryDelay);
            return;
        }
        target = focus;
    }
    // Moved out before the erase, which destroys the entry.
    const std::unique_ptr<QEvent> event = std::move(front.event);
    const std::unique_ptr<QMimeData> data = std::move(front.data);
    m_TypeAhead.erase(m_TypeAhead.begin());
    // Input for a widget that went meanwhile has nowhere to go.
    if (target) {
        if (event->type() == QEvent::Drop)
            announceDrop(target, static_cast<const QDropEvent*>(event.get()));
        // Marks the event, so that typeAheadIfBusy and holdInput let it through instead of holding
        // it again.
        m_Replaying = event.get();
        QCoreApplication::sendEvent(target, event.get());
        m_Replaying = nullptr;
    }
    scheduleFlush();
}

QString ControllerUI::buildEventText()
{
    QString configure;
    QString events;
    // Configure parts always go before the other events, whatever order they were queued in.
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
        // The value is compared again, because the runtime system may have set the same value
        // since the change was queued; a forced record sends every pending value.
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
    // Key names come from the ZRE's own attributes (a Doz field's "config", a shape's keys): escaped as
    // every value, so that no brace or quote of theirs ends the event early.
    QString text =
        QStringLiteral("{ KeyEvent 0 { { keyName \"") + escapeEventValue(record.name) + quote + QLatin1Char('}');
    if (record.node)
        text += QStringLiteral("  { idRef \"") + record.node->idRef() + quote + QLatin1Char('}');
    return text + QStringLiteral(" } } ");
}

bool ControllerUI::isReadyForInput() const
{
    // Any waiting input also makes the client not ready, so new input queues behind it.
    return m_View->isInteractive() && !m_Controller->hasToken() && !m_Controller->isInterfaceBusy()
           && !hasPendingEvents();
}

// Tried in order: keypad separator, start menu, accelerator action, type-ahead, Insert, Shift+F10.
// True means the key was used up.
bool ControllerUI::handleKeyPress(QKeyEvent* event)
{
    QWidget* focus = m_View->focusWidget();
    // With a separator configured, the keypad period types it instead.
    if (!m_KeypadSeparator.isEmpty() && event->key() == Qt::Key_Period
        && event->modifiers().testFlag(Qt::KeypadModifier)) {
        if (focus)
            deliverSeparator(focus, event);
        return true;
    }
    const QString name = keyName(event->key(), event->modifiers());
    if (activateStartMenu(name))
        return true;
    Node* action = actionFor(event, name);
    const bool controlAlone = event->key() == Qt::Key_Control;
    // While busy, only the interrupt action and Control pressed alone pass the type-ahead.
    if (!isInterruptAction(action) && !controlAlone && typeAheadIfBusy(event))
        return true;
    // Stricter than the registry's look-up: the action and its parent must both be exactly "1".
    if (action && action->attribute(attrs::active) == values::one && action->parent()
        && action->parent()->attribute(attrs::active) == values::one && perform(action))
        return true;
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        m_View->toggleInsertMode();
        return true;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The context menu is posted at the target's top-left corner.
        QWidget* target = focus ? focus : QApplication::activeWindow();
        if (target)
            QCoreApplication::postEvent(
                target, new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(), target->mapToGlobal(QPoint())));
        return true;
    }
    return false;
}

Node* ControllerUI::actionFor(const QKeyEvent* event, const QString& name) const
{
    ActionRegistry& registry = m_View->actionRegistry();
    Node* action = registry.findByAccelerator(name);
    // Falls back to the typed character when no key name matches.
    if (!action && !event->text().isEmpty())
        action = registry.findByAcceleratorChar(event->text());
    return action;
}

bool ControllerUI::claimsKey(const QKeyEvent* event) const
{
    return actionFor(event, keyName(event->key(), event->modifiers()));
}

bool ControllerUI::typeAheadIfBusy(QKeyEvent* event)
{
    if (isBeingReplayed(event) || isReadyForInput())
        return false;
    // Auto-repeated keys are dropped while busy, but still used up.
    if (!event->isAutoRepeat())
        m_TypeAhead.push_back(TypedInput::of(event, nullptr));
    scheduleFlush();
    return true;
}

bool ControllerUI::holdInput(QObject* target, QEvent* event)
{
    if (isBeingReplayed(event))
        return false;
    // Moves and releases are held only while other input waits, so the rest of a gesture that went
    // through at once goes through too.
    if (continuesGesture(event) ? m_TypeAhead.empty() : isReadyForInput())
        return false;
    TypedInput held = TypedInput::of(event, target);
    if (event->type() == QEvent::Drop) {
        const auto* drop = static_cast<QDropEvent*>(event);
        held.data = copyOf(drop->mimeData());
        // The stored drop points at the copied data, which lives in the same entry.
        held.event = std::make_unique<QDropEvent>(drop->position(), drop->possibleActions(), held.data.get(),
                                                  drop->buttons(), drop->modifiers());
        // The drag is done with: what was dropped is copied, and taken when its turn comes.
        auto* done = static_cast<QDropEvent*>(event);
        done->setDropAction(Qt::CopyAction);
        done->accept();
    }
    m_TypeAhead.push_back(std::move(held));
    scheduleFlush();
    return true;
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
    // The start menu's accelerator and the key name are compared without regard to case.
    if (!windowRole || windowRole->startMenuAccelerator().toUpper() != name.toUpper())
        return false;
    QString position = window->attribute(styleAttrs::startMenuPosition);
    // The window's own attribute wins; its style fills in when the attribute is absent.
    if (position.isNull())
        position = window->styleAttribute(styleAttrs::startMenuPosition);
    if (position != values::poptree)
        return false;
    // This View's start menu, or else its container View's. The key counts as used even when no
    // menu is found.
    View* owner = m_View->startMenu() ? m_View : m_View->containerView();
    if (StartMenuRole* menu = owner ? nodeRole<StartMenuRole>(owner->startMenu()) : nullptr)
        menu->activate();
    return true;
}

// Example: Ctrl+Shift+A gives the parts "A", "Shift" and "Control", sorted into
// "A-Control-Shift-". Shift+Tab comes as Backtab and gives "Shift-TAB-". Key 0 leaves only the
// modifiers.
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
            // Other keys use Qt's portable text, upper-cased, for example "F5".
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

// A newline becomes \n; backslash, quote, $ and braces each get a backslash in front. Example:
// a"b{ becomes a\"b\{.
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
