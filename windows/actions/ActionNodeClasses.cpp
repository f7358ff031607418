/*
 * Registers a constructor with NodeFactory for each dialog and action tag, then installs two
 * UiHooks. One hook builds an ActionFrame for a window; the other gives a View a new LocalActions
 * as its services.
 */
#include "windows/actions/ActionNodeClasses.h"

#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/UiHooks.h"
#include "windows/actions/ActionDefaults.h"
#include "windows/actions/ActionFrame.h"
#include "windows/actions/DialogNodes.h"
#include "windows/actions/IdleAction.h"
#include "windows/actions/LocalActions.h"
#include "windows/main/FMainWindow.h"

void registerActionNodeClasses()
{
    NodeFactory::registerClass(tags::Action, &NodeFactory::construct<DialogActionNode>);
    NodeFactory::registerClass(tags::ActionDefault, &NodeFactory::construct<ActionDefaultNode>);
    NodeFactory::registerClass(tags::ActionDefaultList, &NodeFactory::construct<ActionDefaultListNode>);
    NodeFactory::registerClass(tags::Dialog, &NodeFactory::construct<DialogNode>);
    NodeFactory::registerClass(tags::DialogEvent, &NodeFactory::construct<DialogEventNode>);
    NodeFactory::registerClass(tags::DialogInfo, &NodeFactory::construct<DialogInfoNode>);
    NodeFactory::registerClass(tags::FieldInfo, &NodeFactory::construct<FieldInfoNode>);
    NodeFactory::registerClass(tags::IdleAction, &NodeFactory::construct<IdleAction>);
    UiHooks::instance().actionFrame = [](View* view, QWidget* window, Qt::ToolBarArea position,
                                         const QString& buttonSizeWord, bool textHidden) -> QObject* {
        // A frame is made only for an FMainWindow; any other widget, or null, gives null, because
        // qobject_cast fails for both.
        auto* mainWindow = qobject_cast<FMainWindow*>(window);
        return mainWindow ? new ActionFrame(view, mainWindow, position, buttonSizeWord, textHidden) : nullptr;
    };
    // Each call makes a separate LocalActions, owned by the returned unique_ptr.
    UiHooks::instance().viewServices = [](View* view) { return std::make_unique<LocalActions>(view); };
}
