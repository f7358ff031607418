#pragma once
// The per-application queue of outgoing events, flushed from the event loop
// as one event text while the ZRE is ready for input.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <climits>
#include <memory>
#include <vector>

class Controller;
class Node;
class QKeyEvent;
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
    // A key typed, or an action made, while the runtime system was not ready:
    // both wait in the order the user made them.
    struct TypedInput
    {
        std::unique_ptr<QKeyEvent> key;
        Node* action = nullptr;
    };

    bool perform(Node* action);
    void appendAction(Node* actionNode);
    void deliverSeparator(QWidget* focus, QKeyEvent* typed);
    bool isReadyForInput() const;
    bool activateStartMenu(const QString& keyName);
    void reportFocusNode();
    void replayOneKey();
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
    QKeyEvent* m_Replaying = nullptr;
    QString m_KeypadSeparator;
};

// The client's canonical name of a pressed key, used for accelerator lookups.
QString keyName(int key, Qt::KeyboardModifiers state);
// A text escaped for an event: backslash, newline, double quote, "$", "{" and "}".
QString escapeEventValue(const QString& text);
