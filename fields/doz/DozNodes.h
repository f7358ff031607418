#pragma once
// The decorations of the Doz fields: each says which Doz widget shows its
// field and how high one line of it is. Their choices, labels, image names
// and the key or action of a click are words of one attribute, "config".

#include "fields/base/Decoration.h"

class RipFIELD_BMPNode : public Decoration
{
public:
    RipFIELD_BMPNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class RipRADIONode : public Decoration
{
public:
    RipRADIONode(Node* parent, const AttributeMap& attributes, View* view);
    // One radio line for every word of "config", at least one.
    int lineHeight() const override;
};

class RipCHECKNode : public Decoration
{
public:
    RipCHECKNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class RipCOMBONode : public Decoration
{
public:
    RipCOMBONode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

// A button is active from the start.
class RipBUTTONNode : public Decoration
{
public:
    RipBUTTONNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class RipBMPNode : public Decoration
{
public:
    RipBMPNode(Node* parent, const AttributeMap& attributes, View* view);
    int lineHeight() const override;
};

class RipLABELNode : public Decoration
{
public:
    RipLABELNode(Node* parent, const AttributeMap& attributes, View* view);
};
