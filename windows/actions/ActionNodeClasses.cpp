#include "windows/actions/ActionNodeClasses.h"

#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/UiHooks.h"
#include "windows/actions/ActionDefaults.h"
#include "windows/actions/DialogNodes.h"
#include "windows/actions/IdleAction.h"
#include "windows/actions/LocalActions.h"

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
    UiHooks::instance().viewServices = [](View* view) { return std::make_unique<LocalActions>(view); };
}
