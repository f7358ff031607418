/*
 * Fills the node factory with one constructor per window, layout, container, menu and tool-bar
 * tag. Before that, it registers the action node classes, installs the stock edit handling and
 * points the core UI hook at the window container registry. Each registerClass call binds a
 * protocol tag to a construct<T> instance that builds that node class.
 */
#include "windows/WindowNodes.h"

#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/UiHooks.h"
#include "windows/actions/ActionNodeClasses.h"
#include "windows/actions/StockEdits.h"
#include "windows/layouts/BoxNodes.h"
#include "windows/layouts/GridNode.h"
#include "windows/layouts/GroupNode.h"
#include "windows/layouts/SpacerItemNode.h"
#include "windows/main/ContainerRegistry.h"
#include "windows/main/Folder.h"
#include "windows/main/FormNode.h"
#include "windows/main/MessageNode.h"
#include "windows/main/PageNode.h"
#include "windows/main/UserInterface.h"
#include "windows/main/WindowNode.h"
#include "windows/menus/Menu.h"
#include "windows/menus/MenuAction.h"
#include "windows/menus/StartMenu.h"
#include "windows/menus/ToolBar.h"
#include "windows/menus/TopMenu.h"

void registerWindowNodeClasses()
{
    // Action node classes are registered here, first, rather than alongside the tags below.
    registerActionNodeClasses();
    // Qt's own edit widgets read the clipboard as the client's do, from the first one on.
    StockEdits::install();
    // Core tree code reaches the window container registry only through this hook, which now
    // points at the registry's shared instance.
    UiHooks::instance().containerAnswers = &ContainerRegistry::instance();
    using NodeFactory::construct;
    using NodeFactory::registerClass;
    // "Screen" is made as a "Grid", "PageControl" as a "Folder".
    registerClass(tags::Grid, &construct<GridNode>);
    registerClass(tags::Group, &construct<GroupNode>);
    registerClass(tags::HBox, &construct<HBoxNode>);
    registerClass(tags::VBox, &construct<VBoxNode>);
    registerClass(tags::SpacerItem, &construct<SpacerItemNode>);
    registerClass(tags::Message, &construct<MessageNode>);
    registerClass(tags::UserInterface, &construct<UserInterface>);
    registerClass(tags::Window, &construct<WindowNode>);
    registerClass(tags::Form, &construct<FormNode>);
    registerClass(tags::Folder, &construct<Folder>);
    registerClass(tags::Page, &construct<PageNode>);
    // Menus, start menus, tool bars and top menus each register their groups, commands and
    // separators as separate classes.
    registerClass(tags::Menu, &construct<Menu>);
    registerClass(tags::MenuAction, &construct<MenuAction>);
    registerClass(tags::StartMenu, &construct<StartMenu>);
    registerClass(tags::StartMenuGroup, &construct<StartMenuGroupNode>);
    registerClass(tags::StartMenuCommand, &construct<StartMenuCommandNode>);
    registerClass(tags::StartMenuSeparator, &construct<StartMenuSeparatorNode>);
    registerClass(tags::ToolBar, &construct<ToolBar>);
    registerClass(tags::ToolBarItem, &construct<ToolBarItem>);
    registerClass(tags::ToolBarSeparator, &construct<ToolBarSeparatorNode>);
    registerClass(tags::TopMenu, &construct<TopMenu>);
    registerClass(tags::TopMenuGroup, &construct<TopMenuGroupNode>);
    registerClass(tags::TopMenuCommand, &construct<TopMenuCommandNode>);
    registerClass(tags::TopMenuSeparator, &construct<TopMenuSeparatorNode>);
}
