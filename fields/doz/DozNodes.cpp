/*
 * Each Rip decoration passes its NodeKind and four flags to Decoration. Most override lineHeight
 * by measuring a shared widget from PrototypeWidgets in the decoration's own font. The button and
 * the bitmap button are both measured as a push button. The label overrides nothing and keeps
 * Decoration's height.
 */
#include "fields/doz/DozNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "core/look/PrototypeWidgets.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "fields/doz/DozConfig.h"

RipFIELD_BMPNode::RipFIELD_BMPNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipFIELD_BMP, false, true, true, true})
{}

int RipFIELD_BMPNode::lineHeight() const
{
    return Decoration::lineHeight() + 4;
}

RipRADIONode::RipRADIONode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipRADIO, true, true, false, true})
{}

int RipRADIONode::lineHeight() const
{
    // One radio line is a radio button's height plus 5. For example, a 20-pixel button and a
    // config of 3 words give 75. An empty config still gives one line, which is 25.
    const int line = prototypeHeight(PrototypeWidgets::instance().radioButton(), font()) + 5;
    return line * int(qMax<qsizetype>(1, dozConfig::words(attribute(attrs::config)).size()));
}

RipCHECKNode::RipCHECKNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipCHECK, true, true, false, true})
{}

int RipCHECKNode::lineHeight() const
{
    return prototypeHeight(PrototypeWidgets::instance().checkBox(), font());
}

RipCOMBONode::RipCOMBONode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipCOMBO, false, true, false, true})
{}

int RipCOMBONode::lineHeight() const
{
    return prototypeHeight(PrototypeWidgets::instance().comboBox(), font());
}

RipBUTTONNode::RipBUTTONNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipBUTTON, true, true, false, true})
{
    setAttribute(attrs::active, values::one, true);
}

int RipBUTTONNode::lineHeight() const
{
    return prototypeHeight(PrototypeWidgets::instance().pushButton(), font());
}

RipBMPNode::RipBMPNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipBMP, true, true, false, true})
{}

int RipBMPNode::lineHeight() const
{
    // Measured as a push button because FRipBMP shows an FPushButton made flat.
    return prototypeHeight(PrototypeWidgets::instance().pushButton(), font());
}

RipLABELNode::RipLABELNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RipLABEL, false, true, true, true})
{}
