#pragma once
// The status bar of a window: message, error and comment panels laid out by
// the style attribute "statusBarType", and the overwrite indicator "OVR".

#include <QLabel>

#include "core/tree/NodeRoles.h"

class ColorSpec;
class FMainWindow;
class QStatusBar;

class StatusBarPanel : public QLabel
{
public:
    StatusBarPanel(QWidget* parent, const QString& name, const ColorSpec& textColor);
};

class StatusBar : public StatusBarRole
{
public:
    StatusBar(View* view, Node* windowNode, bool sizeGrip);
    ~StatusBar() override;

    void setMessage(Node* message) override;
    void setError(Node* message) override;
    void setComment(const QString& text) override;
    void setOverwriteMode(bool insertMode) override;
    void applyBackground();

    QStatusBar* bar() const { return m_Bar; }

private:
    // The panels of one "statusBarType", in the order they are added.
    void buildPanels(const QString& type, const QString& prefix, const ColorSpec& textColor);
    void showMessageOn(StatusBarPanel* panel, Node* message);

    QStatusBar* m_Bar;
    StatusBarPanel* m_ErrorPanel = nullptr;
    StatusBarPanel* m_InfoPanel = nullptr;
    StatusBarPanel* m_CommentPanel = nullptr;
    StatusBarPanel* m_InsertPanel = nullptr;
};
