/*
 * Empty defaults: every service does nothing unless the window layer overrides it.
 */
#include "core/tree/ViewServices.h"

ViewServices::~ViewServices() = default;

void ViewServices::updateEditActions(Node*, bool)
{}

void ViewServices::addLocalActionView(Node*)
{}

void ViewServices::removeLocalActionView(Node*)
{}

void ViewServices::updateLocalActionStates()
{}
