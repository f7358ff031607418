/*
 * A virtual destructor; updateEditActions by default ignores its node and flag.
 */
#include "core/ViewServices.h"

ViewServices::~ViewServices() = default;

void ViewServices::updateEditActions(Node*, bool)
{}
