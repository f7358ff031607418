#pragma once
// Form: the contents of a window, laid out on the grid "grForm" whose middle
// cell holds the form's Grid, Group, box or folder and whose outer rows and
// columns are the margins; normally inside a scroll view. A form sent with a
// new "version" drops the settings stored for its old version.

#include <QPointer>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "windows/main/FScrollView.h"

class FGridLayout;
class WindowNode;

class FormNode : public Node, public FormRole
{
public:
    FormNode(Node* parent, const AttributeMap& attributes, View* view);
    ~FormNode() override;

    int gridWidth() const override;
    int gridHeight() const override;
    void placeChild(Node* child) override;
    int kind() const override;
    QGridLayout* gridLayout() const override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void hide() override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void widgetsCreated() override;

    // FormRole: scrolls the node's widget into view, 25 pixels clear of the edges.
    void ensureVisible(Node* node) override;

    FScrollView* scrollView() const { return m_ScrollView; }
    int leftMargin() const { return m_LeftMargin; }
    int topMargin() const { return m_TopMargin; }
    int rightMargin() const { return m_RightMargin; }
    int bottomMargin() const { return m_BottomMargin; }

private:
    WindowNode* windowNode() const;
    // The widget the window shows: the scroll view, or the form widget without one.
    QWidget* outerFormWidget() const;
    void applyMargins();
    void letBackgroundShowThrough();

    QPointer<FScrollView> m_ScrollView;
    FGridLayout* m_Grid = nullptr;
    int m_LeftMargin = 0;
    int m_TopMargin = 0;
    int m_RightMargin = 0;
    int m_BottomMargin = 0;
};

// Drops the stored version and table settings of the form when its "version" differs from the stored one.
void checkFormVersion(FormNode* form);
