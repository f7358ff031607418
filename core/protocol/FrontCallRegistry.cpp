/*
 * Routes each front call to a module and writes the FunctionCallEvent that answers it. dispatch
 * stores the FunctionCall node's children as the current parameters and sets the extension stack's
 * counts. It then picks a module by replay state, isSystem and moduleName, and clears the
 * parameters afterwards. A module answers with sendResult alone or with beginResult, any
 * addReturnValue calls and finishResult; each queues one event text on the view's event queue.
 */
#include "core/protocol/FrontCallRegistry.h"

#include "core/net/Controller.h"
#include "core/protocol/FrontCallStack.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"

namespace {
int decimal(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    // Text that is not a whole decimal number, such as "12a" or a missing attribute, gives 0
    // rather than a partial value.
    return ok ? number : 0;
}
} // namespace

FrontCallRegistry::FrontCallRegistry(Controller* controller)
    : m_Controller(controller)
    , m_Standard(this)
    , m_Debugger(this)
    , m_Wci(this)
    , m_Extensions(this)
{}

void FrontCallRegistry::dispatch(const QString& functionName, const AttributeStore& attributes,
                                 const QList<Node*>& children)
{
    // Stored before the module runs, so FrontCallModule::parameter and value can read them during
    // the call.
    m_Parameters = children;
    const int returnCount = decimal(attributes.value(frontCallWords::returnCount));
    // The counts are set before any module runs, so an extension's callbacks already report them.
    FrontCallStack::setCounts(decimal(attributes.value(frontCallWords::paramCount)), returnCount);
    const QString module = attributes.value(frontCallWords::moduleName);
    // The replay check comes first, so even system calls that would reach the WCI module or an
    // extension are filtered here.
    if (m_Controller->isReplay() && !runsInReplay(module, functionName)) {
        // A replayed log has no peer waiting for the result: what would reach the workstation
        // (programs, documents, environment, clipboard, printer, modules) is only recorded.
        m_Controller->logComment(QStringLiteral("front call not run in a replay: %1.%2").arg(module, functionName));
        sendResult(frontCallWords::statusNoFunction);
    } else if (attributes.value(frontCallWords::isSystem) == values::one) {
        if (module == frontCallWords::wci)
            m_Wci.dispatch(functionName);
        else
            m_Extensions.callExtensionFunction(module, functionName, returnCount);
    } else if (module == frontCallWords::standard) {
        m_Standard.dispatch(functionName);
    } else if (module == frontCallWords::debugger) {
        m_Debugger.dispatch(functionName);
    } else {
        // Any other module, including "wci" when the call is not a system call, is handed to the
        // extension caller with the expected return count.
        m_Extensions.callExtensionFunction(module, functionName, returnCount);
    }
    // The node may go with the next command; nothing keeps its children.
    m_Parameters.clear();
}

bool FrontCallRegistry::runsInReplay(const QString& module, const QString& functionName)
{
    // Only calls that read and change nothing outside the client.
    static const QStringList readers = {frontCalls::feinfo, frontCalls::getenv, frontCalls::getuserobjectcount};
    // Every wci call is allowed, while from standard only the three reading calls are; any other
    // module returns false.
    return module == frontCallWords::wci || (module == frontCallWords::standard && readers.contains(functionName));
}

void FrontCallRegistry::sendResult(const QString& status)
{
    // The status passes through escapeEventValue before it is placed between quotes.
    m_Controller->view().eventQueue().addFunctionCallEvent(QStringLiteral("{ FunctionCallEvent 0 { { result \"")
                                                           + escapeEventValue(status) + QStringLiteral("\"} } }"));
}

void FrontCallRegistry::beginResult(const QString& status)
{
    m_ResultHeader = QStringLiteral("{ FunctionCallEvent 0 { { result \"") + status + QStringLiteral("\"} } { ");
    m_ResultValues.clear();
}

// The index and dataType go in as given; only the value passes through escapeEventValue. Because
// each value is prepended, adding index 2 and then index 1 puts 1 first.
void FrontCallRegistry::addReturnValue(int index, const QString& dataType, bool isNull, const QString& value)
{
    // Values are collected from the last one back: each goes in front.
    m_ResultValues.prepend(QStringLiteral("{ FunctionCallReturn ") + QString::number(index)
                           + QStringLiteral(" { { dataType \"") + dataType + QStringLiteral("\" } { isNull \"")
                           + (isNull ? values::one : values::zero) + QStringLiteral("\" } { value \"")
                           + escapeEventValue(value) + QStringLiteral("\" } } {} }"));
}

void FrontCallRegistry::finishResult()
{
    // The closing braces end the groups that beginResult's header opened.
    m_Controller->view().eventQueue().addFunctionCallEvent(m_ResultHeader + m_ResultValues + QStringLiteral(" }  }"));
    // Both are cleared so that a later result cannot carry stale values.
    m_ResultHeader.clear();
    m_ResultValues.clear();
}
