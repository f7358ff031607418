/*
 * Defines the viewer interfaces' destructors and one UiHooks instance shared by the process.
 */
#include "core/tree/UiHooks.h"

#include "core/tree/ViewServices.h"

NodeTreeViewer::~NodeTreeViewer() = default;
WidgetTreeViewer::~WidgetTreeViewer() = default;
ContainerAnswers::~ContainerAnswers() = default;

UiHooks& UiHooks::instance()
{
    static UiHooks hooks;
    return hooks;
}
