#include "core/tree/ViewServices.h"

ViewServices::~ViewServices() = default;

void ViewServices::updateEditActions(Node*, bool)
{
    // Pending: the window layer's local actions; without them there is nothing to update.
}
