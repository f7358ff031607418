#pragma once
// The system module "wci": questions about window containers and their child
// applications.

#include "core/protocol/FrontCallModule.h"

class WciModule : public FrontCallModule
{
    Q_OBJECT
public:
    explicit WciModule(FrontCallRegistry* registry);
};
