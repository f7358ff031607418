/*
 * A decoration holds the display attributes of a field and turns them into widgets for the
 * elements that use it, with no widget of its own. On construction it places itself in a
 * FormField, Matrix or TableColumn parent. Attribute changes mark the font stale and pass up to
 * the parent, and endUpdate rebuilds the font once before the parent's own endUpdate. Field
 * widgets come from a per-kind factory table filled at start; destruction detaches it from the
 * action registry and from its element.
 */
#include "fields/base/Decoration.h"

#include <QHash>
#include <QLineEdit>

#include "core/look/PrototypeWidgets.h"
#include "core/look/StyledFont.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/FormElement.h"
#include "fields/base/Value.h"
#include "fields/base/ValueContainerNode.h"

namespace {
QHash<int, Decoration::WidgetFactory>& widgetFactories()
{
    // A function-local static is built on first use, so registrations made during static
    // initialisation of other files still find it.
    static QHash<int, Decoration::WidgetFactory> factories;
    return factories;
}

bool isElementKind(int kind)
{
    // Only these parent kinds place and forget their decoration.
    return kind == NodeKind::FormField || kind == NodeKind::Matrix || kind == NodeKind::TableColumn;
}
} // namespace

void Decoration::registerWidgetFactory(int kind, WidgetFactory factory)
{
    widgetFactories().insert(kind, std::move(factory));
}

Decoration::Decoration(Node* parent, const AttributeMap& attributes, View* view, const DecorationTraits& traits)
    : Node(parent, attributes, view)
    , m_Traits(traits)
{
    // The element knows its decoration before any widget exists.
    if (parent && isElementKind(parent->kind()))
        parent->placeChild(this);
}

Decoration::~Decoration()
{
    // The registry must not keep a user that is gone, whatever became of "action" since.
    if (m_ActionUser)
        view()->actionRegistry().removeActionUser(this);
    Node* owner = parent();
    // Only a parent of an element kind that is not a plain node has a decoration to clear; any
    // other parent ends the destructor here without an event.
    if (!owner || owner->isPlainNode() || !isElementKind(owner->kind()))
        return;
    if (auto* element = dynamic_cast<FormElement*>(owner))
        element->forgetDecoration(this);
    else if (auto* container = dynamic_cast<ValueContainerNode*>(owner))
        container->forgetDecoration(this);
    // Clearing the element is followed by a destroy event on the view's queue.
    view()->eventQueue().sendDestroyEvent(
        QStringLiteral("-4"),
        QStringLiteral("Decoration with id %1 has been destroyed where it should not have").arg(id()));
}

void Decoration::becomeActionUser()
{
    // The internal name is refreshed on every call, but the registry gets the user only once,
    // guarded by m_ActionUser.
    setAttribute(attrs::internalActionName, attribute(attrs::action), true);
    if (!m_ActionUser)
        view()->actionRegistry().addActionUser(this);
    m_ActionUser = true;
}

int Decoration::kind() const
{
    return m_Traits.kind;
}

void Decoration::attributeChanged(const QString& name, const QString& value)
{
    // Only bold, underline and font pitch affect the font; the rebuild waits for endUpdate, so
    // several changes in one update cost one rebuild.
    if (name == attrs::bold || name == attrs::underline || name == attrs::fontPitch)
        m_FontDirty = true;
    if (parent())
        parent()->attributeChanged(name, value);
}

QList<FormElement*> Decoration::elements() const
{
    QList<FormElement*> shown;
    // A FormField parent shows it once and a container once per Value row; any other parent yields
    // an empty list, so the callers' loops do nothing.
    if (auto* element = dynamic_cast<FormElement*>(parent()))
        shown.append(element);
    else if (auto* container = dynamic_cast<ValueContainerNode*>(parent()))
        for (Value* row : container->values())
            shown.append(row);
    return shown;
}

void Decoration::applyFontAndBackground()
{
    // The font is recomputed first so each element applies the current decoration font.
    updateFont();
    for (FormElement* element : elements())
        element->applyFontAndBackground();
}

void Decoration::setColors(const ColorSpec& text, const ColorSpec& background)
{
    for (FormElement* element : elements())
        element->setColors(text, background);
}

void Decoration::endUpdate()
{
    if (m_FontDirty) {
        updateFont();
        m_FontDirty = false;
    }
    if (parent())
        parent()->endUpdate();
}

void Decoration::createWidget()
{
    // The decoration itself has no widget; field widgets are built per element through
    // createFieldWidget.
    markNoWidget();
}

int Decoration::prototypeHeight(QWidget* prototype, const QFont& font)
{
    prototype->setFont(font);
    const int height = prototype->sizeHint().height();
    // Resetting to a default QFont keeps the shared prototype from carrying this font into the
    // next measurement.
    prototype->setFont(QFont());
    return height;
}

int Decoration::lineHeight() const
{
    // Measured on the shared line-edit prototype, so every decoration kind gets a line-edit height
    // unless it overrides this.
    return prototypeHeight(PrototypeWidgets::instance().lineEdit(), m_Font);
}

QString Decoration::displayText(const QString& value) const
{
    return value;
}

FWidget* Decoration::createFieldWidget(FormElement* element, QWidget* parent)
{
    // The lookup happens at each call, so the factory registered for the kind at that moment is
    // used.
    const auto factory = widgetFactories().constFind(m_Traits.kind);
    if (factory == widgetFactories().constEnd())
        return nullptr;
    return (*factory)(view(), element, this, parent);
}

QString Decoration::fieldFontPitch() const
{
    // An own font pitch wins; otherwise the parent's, and without a parent an empty string.
    if (hasAttribute(attrs::fontPitch))
        return attribute(attrs::fontPitch);
    return parent() ? parent()->attribute(attrs::fontPitch) : QString();
}

void Decoration::replayAttributes(FormElement* element)
{
    // Iterates a copy, so attribute changes the element makes meanwhile cannot disturb the loop.
    const AttributeStore own = attributes();
    for (const auto& [name, value] : own)
        element->attributeChanged(name, value);
}

void Decoration::updateFont()
{
    // The base font comes from the grandparent's widget, the container above the element; without
    // one it is the default QFont, and styledFont derives the decoration font from it and this
    // node.
    const Node* container = parent() ? parent()->parent() : nullptr;
    const QFont base = container && container->hasWidget() ? container->widget()->font() : QFont();
    m_Font = styledFont(base, this);
}
