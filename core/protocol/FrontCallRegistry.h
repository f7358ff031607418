#pragma once
// Dispatches the front calls of an application to the built-in modules and
// to extension modules, and builds the FunctionCallEvent that answers each.

#include <QList>
#include <QString>

#include "core/protocol/ExtensionCaller.h"
#include "core/protocol/FCDebugger.h"
#include "core/protocol/Standard.h"
#include "core/protocol/WciModule.h"
#include "core/tree/Node.h"

class Controller;

class FrontCallRegistry
{
public:
    explicit FrontCallRegistry(Controller* controller);

    // Runs the call of a FunctionCall node, given by its "name", its
    // attributes and its children (the parameters, in order).
    void dispatch(const QString& functionName, const AttributeStore& attributes, const QList<Node*>& children);

    Controller* controller() const { return m_Controller; }
    // The parameters of the call in progress; empty between calls.
    const QList<Node*>& parameters() const { return m_Parameters; }

    // A result without returned values.
    void sendResult(const QString& status);
    // A result with returned values: begin, add each, finish.
    void beginResult(const QString& status);
    void addReturnValue(int index, const QString& dataType, bool isNull, const QString& value);
    void finishResult();

    Standard& standard() { return m_Standard; }

private:
    // Whether a replayed log runs the call; the others are only written to the log.
    static bool runsInReplay(const QString& module, const QString& functionName);
    Controller* m_Controller;
    QList<Node*> m_Parameters;
    QString m_ResultHeader;
    QString m_ResultValues;
    Standard m_Standard;
    FCDebugger m_Debugger;
    WciModule m_Wci;
    ExtensionCaller m_Extensions;
};
