#include "core/protocol/FrontCallRegistry.h"

#include "core/net/Controller.h"

FrontCallRegistry::FrontCallRegistry(Controller* controller)
    : m_Controller(controller)
{}

void FrontCallRegistry::dispatch(Node*)
{
    // Pending: the built-in modules and the extension modules; until then every function is unknown.
    m_Controller->view().eventQueue().addFunctionCallEvent(
        QStringLiteral("{ FunctionCallEvent 0 { { result \"-1\"} } }"));
}
