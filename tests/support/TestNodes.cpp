/*
 * Provides test nodes whose kind and widget are chosen per tag at run time, and a picture node
 * that asks its view for its image. registerTag stores a tag's kind and widget flag in a table
 * local to this file and points the factory at TestNode. Each TestNode reads that table only in
 * its constructor, so a tag must be registered before nodes of it are built. Every TestNode
 * override appends a line to one shared journal, and tests read it to check the order of calls.
 */
#include "tests/support/TestNodes.h"

#include <QHash>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"

namespace {
// Kind and widget flag of one tag; a tag found nowhere in the table gets these defaults, kind 0
// and no widget.
struct TagClass
{
    int kind = 0;
    bool withWidget = false;
};

// A function-local static: the table is built on first use and is shared by every registration and
// every node.
QHash<QString, TagClass>& tagClasses()
{
    static QHash<QString, TagClass> classes;
    return classes;
}
} // namespace

TestNode::TestNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // A tag made by another tag's class ("Screen" as "Grid") answers that class's kind.
    const TagClass tagClass = tagClasses().value(nodeName(), tagClasses().value(NodeFactory::classTagOf(nodeName())));
    // Lookup order is the node's own tag, then its class's tag, then the defaults; with only
    // "Grid" registered as kind 3 with a widget, a "Screen" built by Grid's class gets kind 3 and
    // a widget.
    m_Kind = tagClass.kind;
    m_WithWidget = tagClass.withWidget;
}

TestNode::~TestNode() = default;

void TestNode::createWidget()
{
    // Without the flag the base makes the widget, and no "delete" line is ever journaled for this
    // node.
    if (!m_WithWidget) {
        Node::createWidget();
        return;
    }
    QWidget* parentWidget = nullptr;
    // The widget's parent is the nearest ancestor that has a widget; when no ancestor has one, the
    // widget is top-level.
    for (Node* node = parent(); node && !parentWidget; node = node->parent())
        parentWidget = node->widget();
    auto* widget = new QWidget(parentWidget);
    widget->setObjectName(widgetName());
    // The node base deletes its widget after the subtree: this tells the order.
    QObject::connect(widget, &QObject::destroyed, [id = idRef()] { journal().append(QStringLiteral("delete ") + id); });
    setWidget(widget);
}

void TestNode::attributeChanged(const QString& name, const QString& value)
{
    // The held value is read before the base call, so the line shows old and new side by side,
    // e.g. "changed 4 text a->b".
    journal().append(QStringLiteral("changed %1 %2 %3->%4").arg(idRef(), name, attribute(name), value));
    Node::attributeChanged(name, value);
}

// Only journals: the base version is not called, and the same holds for endUpdate, syncCursor and
// clearFocus.
void TestNode::applyFontAndBackground()
{
    journal().append(QStringLiteral("look %1 style=%2").arg(idRef(), attribute(attrs::style)));
}

void TestNode::endUpdate()
{
    journal().append(QStringLiteral("endUpdate ") + idRef());
}

void TestNode::setFocus()
{
    journal().append(QStringLiteral("setFocus ") + idRef());
    Node::setFocus();
}

void TestNode::setFocusInPlace()
{
    journal().append(QStringLiteral("setFocusInPlace ") + idRef());
    Node::setFocusInPlace();
}

void TestNode::syncCursor()
{
    journal().append(QStringLiteral("syncCursor ") + idRef());
}

void TestNode::clearFocus()
{
    journal().append(QStringLiteral("clearFocus ") + idRef());
}

void TestNode::registerTag(const QString& tag, int kind, bool withWidget)
{
    wireLayersOnce();
    // Registering a tag again replaces its kind and flag, but only for nodes built after that.
    tagClasses().insert(tag, {kind, withWidget});
    NodeFactory::registerClass(tag, &NodeFactory::construct<TestNode>);
}

QStringList& TestNode::journal()
{
    static QStringList lines;
    return lines;
}

void PictureNode::createWidget()
{
    // The button exists before loadImage is asked, because setIconSet uses m_Button without a null
    // check; setIconSet must not run before createWidget.
    m_Button = new QPushButton;
    setWidget(m_Button);
    view()->loadImage(this, attribute(QStringLiteral("image")));
}

void PictureNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == QLatin1String("image"))
        view()->loadImage(this, value);
    Node::attributeChanged(name, value);
}

void PictureNode::setImage(const QPixmap& pixmap, const QString& name, bool)
{
    // The background flag is ignored; only the last delivery is kept.
    m_Pixmap = pixmap;
    m_Name = name;
}

void PictureNode::setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name)
{
    m_Button->setIcon(icons);
    setImage(pixmap, name, false);
}

QAbstractButton* PictureNode::actionButton() const
{
    // Only the exact value "1" yields the button; "true" or an empty value yields null.
    return attribute(QStringLiteral("fitToButton")) == QLatin1String("1") ? m_Button : nullptr;
}

void PictureNode::registerTag()
{
    wireLayersOnce();
    NodeFactory::registerClass(QStringLiteral("Picture"), &NodeFactory::construct<PictureNode>);
}

QByteArray PictureNode::formCommand(const QStringList& images)
{
    QString children;
    // Ids start at 1, in list order; {"a.png","b.png"} gives "{Picture 1 {{image \"a.png\"}}
    // {}}{Picture 2 {{image \"b.png\"}} {}}", with no separator between children.
    for (int i = 0; i < images.size(); ++i)
        children += QStringLiteral("{Picture %1 {{image \"%2\"}} {}}").arg(i + 1).arg(images.at(i));
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"}} {%1}}}\n")
        .arg(children)
        .toLatin1();
}
