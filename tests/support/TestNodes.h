#pragma once
// Node classes for tests: any tag can be given a kind and a real widget, and
// every node writes what happens to it into one journal.

#include <QStringList>

#include "core/tree/Node.h"

class TestNode : public Node
{
public:
    TestNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TestNode() override;

    int kind() const override { return m_Kind; }
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void applyFontAndBackground() override;
    void endUpdate() override;
    void setFocus() override;
    void setFocusInPlace() override;
    void syncCursor() override;
    void clearFocus() override;

    // Makes the factory build TestNodes of this kind for the tag.
    static void registerTag(const QString& tag, int kind, bool withWidget);
    static QStringList& journal();

private:
    int m_Kind;
    bool m_WithWidget;
};
