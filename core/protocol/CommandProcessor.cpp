#include "core/protocol/CommandProcessor.h"

#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/UiHooks.h"
#include "core/tree/View.h"

CommandProcessor::CommandProcessor(Controller* owner, View* view)
    : m_Owner(owner)
    , m_View(view)
    , m_TreeViewer(UiHooks::instance().nodeTreeViewer ? UiHooks::instance().nodeTreeViewer(owner) : nullptr)
    , m_Parser(owner, view)
{}

CommandProcessor::~CommandProcessor() = default;

bool CommandProcessor::process(const QString& command)
{
    m_View->clearPendingFunctionCalls();
    m_View->trackFocusWidget();
    m_View->widgetBudget().startCommand();
    const bool parsed = m_Parser.parse(command);
    // A tree the client will not show fails its command and goes before it is painted: the parser
    // stops where it was refused.
    if (m_View->isTreeRefused()) {
        m_View->destroyTree();
        return false;
    }
    if (!parsed) {
        m_Owner->logComment(QStringLiteral("command failed: ") + m_Parser.error());
        return false;
    }
    if (m_View->isClosing()) {
        m_View->destroyTree();
        return false;
    }
    m_View->afterCommand();
    if (m_View->isTreeRefused()) {
        m_View->destroyTree();
        return false;
    }
    if (m_TreeViewer && m_TreeViewer->isVisible())
        m_TreeViewer->refresh();
    runFrontCall();
    return true;
}

void CommandProcessor::runFrontCall()
{
    // Every call of the command runs, in the order the calls arrived; the calls behind one that waits
    // for its dialog wait with it.
    while (!m_Owner->holdsInput()) {
        Node* call = m_View->takePendingFunctionCall();
        if (!call)
            return;
        m_Owner->frontCallRegistry().dispatch(call->attribute(attrs::name), call->attributes(), call->children());
    }
}
