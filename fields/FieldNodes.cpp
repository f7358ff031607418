/*
 * Fills two lookup tables at start. The node factory learns which node class to construct for each
 * protocol tag, and Decoration learns which field widget class to build for each decoration kind.
 * The tables are consulted separately: a tag picks the node built from a message, while the
 * decoration's kind, taken from its traits, picks the widget when an element asks
 * createFieldWidget. Both must be filled before the first node of these tags arrives, and a kind
 * missing from the second table yields a null widget.
 */
#include "fields/FieldNodes.h"

#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "fields/base/DecorationNodes.h"
#include "fields/base/FormFieldNode.h"
#include "fields/base/Value.h"
#include "fields/canvas/CanvasItemNode.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/CanvasTextNode.h"
#include "fields/choice/FCheckBox.h"
#include "fields/choice/FComboBox.h"
#include "fields/choice/FRadioGroup.h"
#include "fields/display/FImage.h"
#include "fields/display/FLabel.h"
#include "fields/display/FProgressBar.h"
#include "fields/doz/DozNodes.h"
#include "fields/doz/FRipButtons.h"
#include "fields/doz/FRipCHECK.h"
#include "fields/doz/FRipCOMBO.h"
#include "fields/doz/FRipFIELD_BMP.h"
#include "fields/doz/FRipLABEL.h"
#include "fields/doz/FRipRADIO.h"
#include "fields/edit/Button.h"
#include "fields/edit/FButtonEdit.h"
#include "fields/edit/FDateEdit.h"
#include "fields/edit/FEdit.h"
#include "fields/edit/FTextEdit.h"
#include "fields/records/Matrix.h"
#include "fields/records/ScrollGrid.h"
#include "fields/records/Table.h"
#include "fields/records/TableColumnNode.h"

namespace {
// Adapts any FWidget subclass with a (View*, FormElement*, Decoration*, QWidget*) constructor to
// the WidgetFactory signature, so each registration below takes one line.
template <class T>
FWidget* makeWidget(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
{
    return new T(view, element, decoration, parent);
}
} // namespace

void registerFieldNodeClasses()
{
    using NodeFactory::construct;
    using NodeFactory::registerClass;
    // Buttons, form fields, values, items, record lists and the horizontal line are registered
    // here as node classes only; none of them has an entry in the widget table below.
    registerClass(tags::Button, &construct<Button>);
    registerClass(tags::FormField, &construct<FormFieldNode>);
    registerClass(tags::Value, &construct<Value>);
    registerClass(tags::ValueList, &construct<ValueListNode>);
    registerClass(tags::Item, &construct<ItemNode>);
    registerClass(tags::Table, &construct<Table>);
    registerClass(tags::TableColumn, &construct<TableColumnNode>);
    registerClass(tags::Matrix, &construct<Matrix>);
    registerClass(tags::ScrollGrid, &construct<ScrollGrid>);
    registerClass(tags::HLine, &construct<HLineNode>);
    registerClass(tags::CheckBox, &construct<CheckBoxNode>);
    registerClass(tags::Edit, &construct<EditNode>);
    registerClass(tags::ButtonEdit, &construct<ButtonEditNode>);
    registerClass(tags::DateEdit, &construct<DateEditNode>);
    registerClass(tags::ComboBox, &construct<ComboBoxNode>);
    registerClass(tags::RadioGroup, &construct<RadioGroupNode>);
    registerClass(tags::Label, &construct<LabelNode>);
    registerClass(tags::Image, &construct<ImageNode>);
    registerClass(tags::ProgressBar, &construct<ProgressBarNode>);
    registerClass(tags::TextEdit, &construct<TextEditNode>);
    // The canvas, its six shape tags and its text tag each map to a separate node class, with no
    // field widget registered for any of them.
    registerClass(tags::Canvas, &construct<CanvasNode>);
    registerClass(tags::CanvasArc, &construct<CanvasArcNode>);
    registerClass(tags::CanvasCircle, &construct<CanvasCircleNode>);
    registerClass(tags::CanvasLine, &construct<CanvasLineNode>);
    registerClass(tags::CanvasOval, &construct<CanvasOvalNode>);
    registerClass(tags::CanvasPolygon, &construct<CanvasPolygonNode>);
    registerClass(tags::CanvasRectangle, &construct<CanvasRectangleNode>);
    registerClass(tags::CanvasText, &construct<CanvasTextNode>);
    // The Rip tags pair a node class here with a widget class of matching name below, one pair per
    // tag, seven in all.
    registerClass(tags::RipFIELD_BMP, &construct<RipFIELD_BMPNode>);
    registerClass(tags::RipRADIO, &construct<RipRADIONode>);
    registerClass(tags::RipCHECK, &construct<RipCHECKNode>);
    registerClass(tags::RipCOMBO, &construct<RipCOMBONode>);
    registerClass(tags::RipBUTTON, &construct<RipBUTTONNode>);
    registerClass(tags::RipBMP, &construct<RipBMPNode>);
    registerClass(tags::RipLABEL, &construct<RipLABELNode>);

    // Seventeen decoration kinds get a field widget. The key is the NodeKind the decoration
    // reports, so a node class whose traits carry another kind finds no factory. QHash::insert
    // replaces, so registering a kind again swaps its widget class.
    Decoration::registerWidgetFactory(NodeKind::Edit, &makeWidget<FEdit>);
    Decoration::registerWidgetFactory(NodeKind::ButtonEdit, &makeWidget<FButtonEdit>);
    Decoration::registerWidgetFactory(NodeKind::DateEdit, &makeWidget<FDateEdit>);
    Decoration::registerWidgetFactory(NodeKind::ComboBox, &makeWidget<FComboBox>);
    Decoration::registerWidgetFactory(NodeKind::RadioGroup, &makeWidget<FRadioGroup>);
    Decoration::registerWidgetFactory(NodeKind::CheckBox, &makeWidget<FCheckBox>);
    Decoration::registerWidgetFactory(NodeKind::Label, &makeWidget<FLabel>);
    Decoration::registerWidgetFactory(NodeKind::Image, &makeWidget<FImage>);
    Decoration::registerWidgetFactory(NodeKind::ProgressBar, &makeWidget<FProgressBar>);
    Decoration::registerWidgetFactory(NodeKind::TextEdit, &makeWidget<FTextEdit>);
    // Rip widgets use the same factory signature as the plain fields, so a Rip decoration goes
    // through the same createFieldWidget path.
    Decoration::registerWidgetFactory(NodeKind::RipFIELD_BMP, &makeWidget<FRipFIELD_BMP>);
    Decoration::registerWidgetFactory(NodeKind::RipRADIO, &makeWidget<FRipRADIO>);
    Decoration::registerWidgetFactory(NodeKind::RipCHECK, &makeWidget<FRipCHECK>);
    Decoration::registerWidgetFactory(NodeKind::RipCOMBO, &makeWidget<FRipCOMBO>);
    Decoration::registerWidgetFactory(NodeKind::RipBUTTON, &makeWidget<FRipBUTTON>);
    Decoration::registerWidgetFactory(NodeKind::RipBMP, &makeWidget<FRipBMP>);
    Decoration::registerWidgetFactory(NodeKind::RipLABEL, &makeWidget<FRipLABEL>);
}
