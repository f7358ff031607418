/*
 * Runs a function of an extension module for a front call. The module is loaded by name through
 * the Monitor and its function looked up by name. The call's parameter nodes are pushed onto the
 * shared FrontCallStack, and the function is given its callbacks. What it leaves on the stack
 * becomes the call's return values. The stack is cleared before and after each call, so no values
 * pass from one call to the next.
 */
#include "core/protocol/ExtensionCaller.h"

#include "core/monitor/Module.h"
#include "core/monitor/Monitor.h"
#include "core/net/Controller.h"
#include "core/protocol/FrontCallRegistry.h"
#include "core/protocol/FrontCallStack.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"

void ExtensionCaller::callExtensionFunction(const QString& moduleName, const QString& functionName, int returnCount)
{
    Monitor* monitor = registry()->controller()->monitor();
    Module* module = monitor ? monitor->loadModule(moduleName) : nullptr;
    // With no Monitor, the call is answered as if the module were missing.
    if (!module) {
        sendResult(frontCallWords::statusNoModule);
        return;
    }
    const auto function = reinterpret_cast<frontCallFunction>(module->frontCall(functionName));
    if (!function) {
        sendResult(frontCallWords::statusNoFunction);
        return;
    }
    FrontCallStack::clear();
    pushParameters();
    const int returned = function(FrontCallStack::callbacks());
    // A negative return marks the call as failed, but the values it left are still sent back.
    collectResults(returned < 0 ? frontCallWords::statusFailed : frontCallWords::statusRan, returnCount);
    FrontCallStack::clear();
}

void ExtensionCaller::pushParameters()
{
    for (int index = 0; index < parameterCount(); ++index) {
        const Node* node = parameter(index);
        const QString dataType = node->attribute(frontCallWords::dataType);
        // Only INTEGER, SMALLINT and STRING parameters are pushed; other types push nothing. A
        // STRING without a value attribute is pushed as null.
        if (dataType == frontCallWords::INTEGER || dataType == frontCallWords::SMALLINT)
            FrontCallStack::pushInteger(node->attribute(attrs::value).toInt(), false);
        else if (dataType == frontCallWords::STRING)
            FrontCallStack::pushString(node->attribute(attrs::value), !node->hasAttribute(attrs::value));
    }
}

void ExtensionCaller::collectResults(const QString& status, int returnCount)
{
    // The value pushed last is numbered returnCount; a stack that runs out
    // leaves the lower numbers out.
    registry()->beginResult(status);
    for (int index = returnCount; index >= 1 && !FrontCallStack::isEmpty(); --index) {
        const FrontCallValue value = FrontCallStack::pop();
        const QString dataType =
            value.type == FrontCallValue::Integer ? frontCallWords::INTEGER : frontCallWords::STRING;
        registry()->addReturnValue(index, dataType, value.isNull, value.text);
    }
    registry()->finishResult();
}
