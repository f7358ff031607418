#include "fields/FieldNodes.h"

#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "fields/edit/Button.h"

void registerFieldNodeClasses()
{
    NodeFactory::registerClass(tags::Button, &NodeFactory::construct<Button>);
}
