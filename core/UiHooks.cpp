/*
 * One UiHooks per process, made on the first instance() call.
 */
#include "core/UiHooks.h"

#include "core/ViewServices.h"

NodeTreeViewer::~NodeTreeViewer() = default;
WidgetTreeViewer::~WidgetTreeViewer() = default;

UiHooks& UiHooks::instance()
{
    static UiHooks hooks;
    return hooks;
}
