#pragma once
// Parts of an application's state that the window layer and the shell
// provide: the core asks for them here and works without them.

#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class Controller;
class Node;
class QObject;
class QWidget;
class View;
class ViewServices;

// The debug viewer of an application's node tree.
class NodeTreeViewer
{
public:
    virtual ~NodeTreeViewer();
    virtual bool isVisible() const = 0;
    virtual void refresh() = 0;
    virtual void showNode(const QString& id) = 0;
    // The node is being deleted: the viewer lets go of it.
    virtual void forgetNode(const Node* node) = 0;
};

// The debug viewer of the widget tree.
class WidgetTreeViewer
{
public:
    virtual ~WidgetTreeViewer();
    virtual void showWidget(QWidget* widget) = 0;
};

// Questions about the window containers of the process and the child
// applications attached to them, answered by the window layer's registry.
class ContainerAnswers
{
public:
    virtual ~ContainerAnswers();
    virtual bool exists(const QString& name) const = 0;
    // The children attached to the named container; 0 for an unknown name.
    virtual int childCount(const QString& name) const = 0;
    // Those of them whose application is named appName.
    virtual int childInstances(const QString& name, const QString& appName) const = 0;
};

struct UiHooks
{
    std::function<std::unique_ptr<ViewServices>(View*)> viewServices;
    std::function<std::unique_ptr<NodeTreeViewer>(Controller*)> nodeTreeViewer;
    std::function<std::unique_ptr<WidgetTreeViewer>(View*)> widgetTreeViewer;
    // A global parameter of the shortcuts configuration ("userImagePath",
    // "internalImagePath"); null when unset or without a configuration.
    std::function<QString(const QString& name)> configParameter;
    ContainerAnswers* containerAnswers = nullptr;
    // The window layer's action frame (View::createActionFrame).
    std::function<QObject*(View*, QWidget* window, Qt::ToolBarArea position, const QString& buttonSizeWord,
                           bool textHidden)>
        actionFrame;

    static UiHooks& instance();
};
