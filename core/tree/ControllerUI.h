#pragma once
// The per-application queue of outgoing events, flushed from the event loop
// as one event text while the ZRE is ready for input.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <climits>
#include <memory>
#include <vector>

class Controller;
class Node;
class QEvent;
class QKeyEvent;
class QMimeData;
class QObject;
class QWidget;
class View;

struct QueuedEvent
{
    enum Kind : int { Action = 0, Configure = 1, Key = 2 };
    Node* node = nullptr;
    int kind = Action;
    QString name;
    bool forced = false;
    bool operator==(const QueuedEvent& other) const = default;
};

class ControllerUI : public QObject
{
    Q_OBJECT
public:
    // The node id of a key event that belongs to no node.
    static constexpr int noNode = INT_MIN;

    ControllerUI(Controller* controller, View* view);
    ~ControllerUI() override;

    void queueAttributeChange(Node* node, const QString& name, const QString& value, bool force);
    void queueActionEvent(Node* actionNode);
    void queueKeyEvent(const QString& keyName, int nodeId = noNode);
    bool handleKeyPress(QKeyEvent* event);
    // Whether an action of the application may take the key: by its name or by its character.
    bool claimsKey(const QKeyEvent* event) const;
    // A key that a field takes itself (a text edit's Return or Tab) waits, while the ZRE is busy, behind
    // the keys typed before it; true when it was kept for later.
    bool typeAheadIfBusy(QKeyEvent* event);
    // Any other input a field takes (a click, a paste by the middle button, a drop, an input method's
    // text) waits the same way; it goes to its target when its turn comes. True when it was kept.
    bool holdInput(QObject* target, QEvent* event);
    bool triggerAction(const QString& actionName);
    void requestClose(Node* windowNode);
    void sendDestroyEvent(const QString& status, const QString& message);
    void addFunctionCallEvent(const QString& text);
    void takePendingKeys(View* source);
    void dropEventsOf(Node* node);
    void scheduleFlush();

    void setKeypadSeparator(const QString& separator) { m_KeypadSeparator = separator; }
    QString keypadSeparator() const { return m_KeypadSeparator; }
    bool hasPendingEvents() const;
    int typeAheadCount() const { return int(m_TypeAhead.size()); }
    int functionCallEventCount() const { return int(m_FunctionCallEvents.size()); }

public Q_SLOTS:
    void flush();

private:
    // A key typed, another input given to a field, or an action made, while the runtime system was
    // not ready: all wait in the order the user made them.
    struct TypedInput
    {
        // A copy of the key or other input; null for an action.
        std::unique_ptr<QEvent> event;
        // Where a key goes is the focus widget when it is replayed; other input goes where it was given.
        bool isKey = false;
        QPointer<QObject> target;
        // A drop's data: the drag's own is gone once the drop returns.
        std::unique_ptr<QMimeData> data;
        Node* action = nullptr;

        static TypedInput of(Node* action);
        // A copy of a key (no target) or of other input for the target.
        static TypedInput of(const QEvent* event, QObject* target);
    };

    bool perform(Node* action);
    Node* actionFor(const QKeyEvent* event, const QString& name) const;
    void appendAction(Node* actionNode);
    void deliverSeparator(QWidget* focus, QKeyEvent* typed);
    bool isReadyForInput() const;
    bool isBeingReplayed(const QEvent* event) const { return event == m_Replaying; }
    bool activateStartMenu(const QString& keyName);
    void reportFocusNode();
    void replayOneInput();
    QString buildEventText();
    QString configurePart(const QueuedEvent& record) const;
    QString eventPart(const QueuedEvent& record) const;

    Controller* m_Controller;
    View* m_View;
    QTimer m_FlushTimer;
    QMap<Node*, QMap<QString, QString>> m_PendingAttributes;
    QList<QueuedEvent> m_Queue;
    std::vector<TypedInput> m_TypeAhead;
    // Front-call results wait in order; each goes alone.
    QList<QString> m_FunctionCallEvents;
    const QEvent* m_Replaying = nullptr;
    QString m_KeypadSeparator;
};

// The client's canonical name of a pressed key, used for accelerator lookups.
QString keyName(int key, Qt::KeyboardModifiers state);
// A text escaped for an event: backslash, newline, double quote, "$", "{" and "}".
QString escapeEventValue(const QString& text);
