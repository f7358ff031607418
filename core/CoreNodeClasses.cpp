/*
 * Registers the Style and StyleAttribute tags with NodeFactory, each built by its own node class.
 */
#include "core/CoreNodeClasses.h"

#include "core/Names.h"
#include "core/NodeFactory.h"
#include "core/StyleNode.h"

void registerCoreNodeClasses()
{
    NodeFactory::registerClass(tags::Style, &NodeFactory::construct<StyleNode>);
    NodeFactory::registerClass(tags::StyleAttribute, &NodeFactory::construct<StyleAttributeNode>);
}
