#include "core/tree/ViewServices.h"

ViewServices::~ViewServices() = default;

void ViewServices::updateEditActions(Node*, bool)
{}
