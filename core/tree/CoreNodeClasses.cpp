/*
 * Registers the style node and style attribute node classes with the node factory, each made by
 * its own construct instantiation.
 */
#include "core/tree/CoreNodeClasses.h"

#include "core/look/StyleNode.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"

void registerCoreNodeClasses()
{
    NodeFactory::registerClass(tags::Style, &NodeFactory::construct<StyleNode>);
    NodeFactory::registerClass(tags::StyleAttribute, &NodeFactory::construct<StyleAttributeNode>);
}
