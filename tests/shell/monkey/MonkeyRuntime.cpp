#include "tests/shell/monkey/MonkeyRuntime.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include "core/protocol/CommandParser.h"

namespace {
// What the client answers for its name (front call "feinfo" of "fename").
const QString clientName = QStringLiteral("KESTREL");
// Generous for a loaded machine: the client answers a handshake in milliseconds when it is well.
constexpr int connectTimeoutMs = 20000;
// A front call's dialog that the monkey left open holds the next front call back: the user closes it.
constexpr int nudgeEveryMs = 3000;

// One event of an event text: its kind and its items in order.
struct SentEvent
{
    QString kind;
    QList<std::pair<QString, QString>> items;
};

QList<SentEvent> eventsOf(const QString& text)
{
    static const QRegularExpression pieces(QStringLiteral(
        R"re((ConfigureEvent|ActionEvent|KeyEvent|FunctionCallEvent|DestroyEvent)|\{ (\w+) "((?:[^"\\]|\\.)*)" ?\})re"));
    QList<SentEvent> events;
    for (const QRegularExpressionMatch& piece : pieces.globalMatch(text)) {
        if (piece.hasCaptured(1))
            events.append({piece.captured(1), {}});
        else if (!events.isEmpty())
            events.last().items.append({piece.captured(2), piece.captured(3)});
    }
    return events;
}
} // namespace

MonkeyRuntime::MonkeyRuntime(quint16 port, MonkeyTree::Kind kind, const QString& title)
    : m_Port(port)
    , m_Kind(kind)
    , m_Title(title)
{}

MonkeyRuntime::~MonkeyRuntime() = default;

bool MonkeyRuntime::connect(const Start& start)
{
    disconnect();
    m_Zre = std::make_unique<FakeZre>();
    m_Tree = MonkeyTree(m_Kind, m_Title);
    m_LastCall = 0;
    if (!m_Zre->connectTo(m_Port, connectTimeoutMs))
        return false;
    FakeZre::Meta meta;
    meta.encoding = QStringLiteral("ISO8859-15");
    if (start.otherVersion) {
        // The client asks the user before it answers: the answer comes as a line among the events.
        meta.version = QStringLiteral("106");
        m_Zre->sendCommand(FakeZre::metaCommand(meta));
    } else {
        meta.encapsulation = start.encapsulated;
        meta.compression = start.compressed ? QStringLiteral("zlib") : QString();
        if (m_Zre->handshake(meta, connectTimeoutMs).isEmpty())
            return false;
    }
    m_Zre->sendCommand(m_Tree.buildCommand());
    return true;
}

void MonkeyRuntime::disconnect()
{
    if (m_Zre)
        m_Zre->socket().abort();
    m_Zre.reset();
}

bool MonkeyRuntime::isConnected() const
{
    return m_Zre && m_Zre->isConnected();
}

void MonkeyRuntime::send(const QStringList& orders)
{
    QStringList given = orders;
    given.removeAll(QString());
    if (given.isEmpty() || !isConnected())
        return;
    m_Zre->sendCommand(QStringLiteral("om %1 {%2}\n").arg(m_Command++).arg(given.join(QLatin1Char(' '))));
}

void MonkeyRuntime::call(const QString& name, const QStringList& parameters)
{
    TreeNode call{QStringLiteral("FunctionCall"),
                  m_Tree.newId(),
                  {{QStringLiteral("moduleName"), QStringLiteral("standard")},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("paramCount"), QString::number(parameters.size())},
                   {QStringLiteral("returnCount"), QStringLiteral("1")}},
                  {}};
    for (const QString& parameter : parameters)
        call.children.push_back(
            {QStringLiteral("FunctionCallParameter"),
             m_Tree.newId(),
             {{QStringLiteral("dataType"), QStringLiteral("STRING")}, {QStringLiteral("value"), parameter}},
             {}});
    // The node of the call before goes, as the runtime's front calls do.
    QStringList orders;
    if (m_LastCall)
        orders.append(QStringLiteral("{rn %1}").arg(m_LastCall));
    orders.append(QStringLiteral("{an 0 %1}").arg(call.description()));
    m_LastCall = call.id;
    send(orders);
}

void MonkeyRuntime::answer(int waitMs)
{
    for (int wait = waitMs; isConnected(); wait = 0) {
        const QString text = m_Zre->readEvent(wait);
        if (text.isEmpty())
            return;
        answerEvents(text);
    }
}

void MonkeyRuntime::answerEvents(const QString& text)
{
    QStringList orders;
    for (const SentEvent& event : eventsOf(text)) {
        if (event.kind == QLatin1String("FunctionCallEvent")) {
            m_FrontCallAnswered = m_FrontCallAnswered || event.items.contains({QStringLiteral("value"), clientName});
            continue;
        }
        // The client ended the application: so does the runtime.
        if (event.kind == QLatin1String("DestroyEvent")) {
            m_Notes.append(QStringLiteral("the client ended the application: %1").arg(text.trimmed()));
            disconnect();
            return;
        }
        ++m_UserEvents;
        if (event.kind != QLatin1String("ConfigureEvent") || event.items.isEmpty())
            continue;
        // What the user changed becomes the runtime's: the values, rows and focus come back as updates.
        const int id = event.items.first().second.toInt();
        if (!m_Tree.find(id))
            continue;
        QString changes;
        for (const auto& [name, value] : event.items.mid(1)) {
            m_Tree.remember(id, name, unescapeValue(value));
            changes += QStringLiteral("{%1 \"%2\"}").arg(name, value);
        }
        orders.append(QStringLiteral("{un %1 {%2}}").arg(id).arg(changes));
    }
    // Every event text is answered, so that the client may send the next.
    if (isConnected())
        m_Zre->sendCommand(QStringLiteral("om %1 {%2}\n").arg(m_Command++).arg(orders.join(QLatin1Char(' '))));
}

bool MonkeyRuntime::answersFrontCall(int timeoutMs, const std::function<void()>& nudge)
{
    m_FrontCallAnswered = false;
    takeBoxesAway();
    send({m_Tree.update(0, QStringLiteral("runtimeStatus"), QStringLiteral("interactive"))});
    call(QStringLiteral("feinfo"), {QStringLiteral("fename")});
    QElapsedTimer clock;
    clock.start();
    qint64 nudged = 0;
    while (!m_FrontCallAnswered && isConnected() && clock.elapsed() < timeoutMs) {
        answer();
        if (clock.elapsed() - nudged > nudgeEveryMs) {
            nudged = clock.elapsed();
            nudge();
        }
    }
    return m_FrontCallAnswered;
}

void MonkeyRuntime::takeBoxesAway()
{
    QStringList orders;
    for (const int id : m_Tree.idsOf({QStringLiteral("Menu")}))
        if (m_Tree.find(id)->attributes.contains(QStringLiteral("style")))
            orders.append(m_Tree.remove(id));
    if (orders.isEmpty())
        return;
    send(orders);
    m_Notes.append(QStringLiteral("takes its boxes away: ") + orders.join(QLatin1Char(' ')));
}
