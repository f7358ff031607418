#include "core/tree/NodeFactory.h"

#include <QHash>

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"

namespace {
struct TagEntry
{
    int kind;
    // The tag under which the class is registered ("Screen" is made as a "Grid").
    QString classTag;
};

// Every tag that has a class of its own, with its kind.
const QHash<QString, TagEntry>& tagTable()
{
    static const QHash<QString, TagEntry> table = [] {
        const QList<std::pair<QString, int>> kinds = {
            {tags::Action, NodeKind::DialogAction},
            {tags::ActionDefault, NodeKind::ActionDefault},
            {tags::ActionDefaultList, NodeKind::ActionDefaultList},
            {tags::Button, NodeKind::Button},
            {tags::ButtonEdit, NodeKind::ButtonEdit},
            {tags::Canvas, NodeKind::Canvas},
            {tags::CanvasArc, NodeKind::CanvasArc},
            {tags::CanvasCircle, NodeKind::CanvasCircle},
            {tags::CanvasLine, NodeKind::CanvasLine},
            {tags::CanvasOval, NodeKind::CanvasOval},
            {tags::CanvasPolygon, NodeKind::CanvasPolygon},
            {tags::CanvasRectangle, NodeKind::CanvasRectangle},
            {tags::CanvasText, NodeKind::CanvasText},
            {tags::CheckBox, NodeKind::CheckBox},
            {tags::ComboBox, NodeKind::ComboBox},
            {tags::DateEdit, NodeKind::DateEdit},
            {tags::Dialog, NodeKind::Dialog},
            {tags::DialogEvent, NodeKind::DialogEvent},
            {tags::DialogInfo, NodeKind::DialogInfo},
            {tags::Edit, NodeKind::Edit},
            {tags::FieldInfo, NodeKind::FieldInfo},
            {tags::Folder, NodeKind::Folder},
            {tags::Form, NodeKind::Form},
            {tags::FormField, NodeKind::FormField},
            {tags::Grid, NodeKind::Grid},
            {tags::Group, NodeKind::Group},
            {tags::HBox, NodeKind::HBox},
            {tags::HLine, NodeKind::HLine},
            {tags::IdleAction, NodeKind::IdleAction},
            {tags::Image, NodeKind::Image},
            {tags::Item, NodeKind::Item},
            {tags::Label, NodeKind::Label},
            {tags::Matrix, NodeKind::Matrix},
            {tags::Menu, NodeKind::Menu},
            {tags::MenuAction, NodeKind::MenuAction},
            {tags::Message, NodeKind::Message},
            {tags::Page, NodeKind::Page},
            {tags::ProgressBar, NodeKind::ProgressBar},
            {tags::RadioGroup, NodeKind::RadioGroup},
            {tags::RipBMP, NodeKind::RipBMP},
            {tags::RipBUTTON, NodeKind::RipBUTTON},
            {tags::RipCHECK, NodeKind::RipCHECK},
            {tags::RipCOMBO, NodeKind::RipCOMBO},
            {tags::RipFIELD_BMP, NodeKind::RipFIELD_BMP},
            {tags::RipLABEL, NodeKind::RipLABEL},
            {tags::RipRADIO, NodeKind::RipRADIO},
            {tags::ScrollGrid, NodeKind::ScrollGrid},
            {tags::SpacerItem, NodeKind::SpacerItem},
            {tags::StartMenu, NodeKind::StartMenu},
            {tags::StartMenuCommand, NodeKind::StartMenuCommand},
            {tags::StartMenuGroup, NodeKind::StartMenuGroup},
            {tags::StartMenuSeparator, NodeKind::StartMenuSeparator},
            {tags::Style, NodeKind::Style},
            {tags::StyleAttribute, NodeKind::StyleAttribute},
            {tags::Table, NodeKind::Table},
            {tags::TableColumn, NodeKind::TableColumn},
            {tags::TextEdit, NodeKind::TextEdit},
            {tags::ToolBar, NodeKind::ToolBar},
            {tags::ToolBarItem, NodeKind::ToolBarItem},
            {tags::ToolBarSeparator, NodeKind::ToolBarSeparator},
            {tags::TopMenu, NodeKind::TopMenu},
            {tags::TopMenuCommand, NodeKind::TopMenuCommand},
            {tags::TopMenuGroup, NodeKind::TopMenuGroup},
            {tags::TopMenuSeparator, NodeKind::TopMenuSeparator},
            {tags::UserInterface, NodeKind::UserInterface},
            {tags::Value, NodeKind::Value},
            {tags::ValueList, NodeKind::ValueList},
            {tags::VBox, NodeKind::VBox},
            {tags::Window, NodeKind::Window},
        };
        QHash<QString, TagEntry> entries;
        for (const auto& [tag, kind] : kinds)
            entries.insert(tag, {kind, tag});
        entries.insert(tags::Screen, {NodeKind::Grid, tags::Grid});
        entries.insert(tags::PageControl, {NodeKind::Folder, tags::Folder});
        return entries;
    }();
    return table;
}

QHash<QString, NodeConstructor>& classes()
{
    static QHash<QString, NodeConstructor> constructors;
    return constructors;
}

Node* constructPlain(Node* parent, const AttributeMap& attributes, View* view)
{
    return new Node(parent, attributes, view);
}

// The class made for a tag under its parent; plain nodes for everything else.
NodeConstructor constructorFor(const QString& tag, const Node* parent)
{
    if (tag == tags::Action && !(parent && parent->kind() == NodeKind::Dialog))
        return constructPlain;
    const auto entry = tagTable().constFind(tag);
    return classes().value(entry == tagTable().constEnd() ? tag : entry->classTag, constructPlain);
}
} // namespace

void NodeFactory::registerClass(const QString& tag, NodeConstructor constructor)
{
    classes().insert(tag, constructor);
}

bool NodeFactory::isRegistered(const QString& tag)
{
    return classes().contains(tag);
}

int NodeFactory::kindOfTag(const QString& tag)
{
    return tagTable().value(tag, {NodeKind::Plain, QString()}).kind;
}

Node* createNode(Node* parent, AttributeMap& attributes, View* view, const QString& tag)
{
    attributes.insert(attrs::internalNodeName, tag);
    Node* node = constructorFor(tag, parent)(parent, attributes, view);
    if (tag == tags::FunctionCall)
        view->addPendingFunctionCall(node);
    return node;
}
