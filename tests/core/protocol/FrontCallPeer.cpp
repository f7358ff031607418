/*
 * Supports the front-call tests: helpers start the client's application and build CallParameter
 * values, and FrontCallPeer writes each Call as a FunctionCall node command to the fake runtime,
 * reads the event it is answered with, and builds the expected answer texts to compare against.
 * Command numbers, node ids and the previous call's id are kept in the peer, so one peer must
 * carry every call of a connection, in order.
 */
#include "tests/core/protocol/FrontCallPeer.h"

#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/tree/ControllerUI.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FakeZre.h"

namespace {
QString quoted(const QString& text)
{
    // The text is escaped before the quotes go around it, so quotes or braces inside a value
    // cannot end the attribute early.
    return QLatin1Char('"') + escapeEventValue(text) + QLatin1Char('"');
}

QString attribute(const QString& name, const QString& value)
{
    return QLatin1Char('{') + name + QLatin1Char(' ') + quoted(value) + QLatin1Char('}');
}
} // namespace

ControllerVM* startApplication(ClientHarness& client, FakeZre& zre, const QString& tree, const FakeZre::Meta& meta)
{
    ControllerVM* controller = client.connectWithHandshake(zre, meta);
    // Null when the handshake fails, and also when the token is not given back within
    // FakeZre::defaultTimeout after the tree is sent.
    if (!controller)
        return nullptr;
    zre.sendCommand(tree);
    // The answer to the tree gives the token back.
    return QTest::qWaitFor([controller] { return !controller->hasToken(); }, FakeZre::defaultTimeout) ? controller
                                                                                                      : nullptr;
}

CallParameter text(const QString& value)
{
    return {QStringLiteral("STRING"), value, true, QString()};
}

CallParameter nullText()
{
    return {QStringLiteral("STRING"), QString(), false, QString()};
}

CallParameter integer(int value)
{
    return {QStringLiteral("INTEGER"), QString::number(value), true, QString()};
}

FrontCallPeer::FrontCallPeer(FakeZre& zre)
    : m_Zre(zre)
{}

void FrontCallPeer::send(const Call& call)
{
    // Pre-incremented, so the first command is "om 101".
    QString command = QStringLiteral("om %1 {").arg(++m_CommandNumber);
    // The first call has no previous node (id 0), so its command has no rn entry.
    if (m_LastCallId)
        command += QStringLiteral("{rn %1} ").arg(m_LastCallId);
    // The call and its parameters share one id counter: a first call with two parameters takes
    // 1000, its parameters 1001 and 1002, and the next call 1003.
    m_LastCallId = m_NextId++;
    command += QStringLiteral("{an 0 FunctionCall %1 {").arg(m_LastCallId);
    command += attribute(QStringLiteral("moduleName"), call.module) + attribute(QStringLiteral("name"), call.name)
               + attribute(QStringLiteral("paramCount"), QString::number(call.parameters.size()))
               + attribute(QStringLiteral("returnCount"), QString::number(call.returnCount));
    if (call.system)
        command += attribute(QStringLiteral("isSystem"), QStringLiteral("1"));
    command += QStringLiteral("} {");
    for (const CallParameter& parameter : call.parameters) {
        command += QStringLiteral("{FunctionCallParameter %1 {").arg(m_NextId++);
        command += attribute(QStringLiteral("dataType"), parameter.dataType);
        // A parameter without a value, as from nullText, gets no value attribute at all; isNull is
        // written only when it was set.
        if (parameter.hasValue)
            command += attribute(QStringLiteral("value"), parameter.value);
        if (!parameter.isNull.isNull())
            command += attribute(QStringLiteral("isNull"), parameter.isNull);
        command += QStringLiteral("} {}}");
    }
    command += QStringLiteral("}}}\n");
    m_Zre.sendCommand(command);
}

QString FrontCallPeer::call(const Call& call)
{
    send(call);
    return readAnswer();
}

QString FrontCallPeer::call(const QString& module, const QString& name, const QList<CallParameter>& parameters)
{
    return call(Call{module, name, parameters});
}

QString FrontCallPeer::readAnswer()
{
    QString event = m_Zre.readEvent();
    // "event _om N{}{" events "}\n"
    const qsizetype start = event.indexOf(QStringLiteral("{}{"));
    // An event without this frame comes back whole.
    if (start < 0 || !event.endsWith(QStringLiteral("}\n")))
        return event;
    // For "e{}{ab}\n" (size 8, start 1) this takes mid(4, 2), giving "ab": the "{}{" and the
    // closing "}\n" are dropped.
    return event.mid(start + 3, event.size() - start - 5);
}

QString FrontCallPeer::plainResult(const QString& status)
{
    return QStringLiteral("{ FunctionCallEvent 0 { { result \"%1\"} } }").arg(status);
}

QString FrontCallPeer::valueResult(const QString& status, const QStringList& returned)
{
    return QStringLiteral("{ FunctionCallEvent 0 { { result \"%1\"} } { %2 }  }").arg(status, returned.join(QString()));
}

QString FrontCallPeer::returned(int index, const QString& dataType, const QString& isNull, const QString& value)
{
    // Only the value is escaped; dataType and isNull go in as given.
    return QStringLiteral("{ FunctionCallReturn %1 { { dataType \"%2\" } { isNull \"%3\" } { value \"%4\" } } {} }")
        .arg(QString::number(index), dataType, isNull, escapeEventValue(value));
}

QString FrontCallPeer::integerResult(int index, int value)
{
    return valueResult(QStringLiteral("0"),
                       {returned(index, QStringLiteral("INTEGER"), QStringLiteral("0"), QString::number(value))});
}

QString FrontCallPeer::stringResult(int index, const QString& value)
{
    return valueResult(QStringLiteral("0"), {returned(index, QStringLiteral("STRING"), QStringLiteral("0"), value)});
}
