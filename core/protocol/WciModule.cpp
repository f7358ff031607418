/*
 * Registers the three "wci" front calls. Each one answers with a single integer taken from the
 * window layer's container registry, or with 0 when that layer has registered none.
 */
#include "core/protocol/WciModule.h"

#include "core/protocol/Names.h"
#include "core/tree/UiHooks.h"

namespace {
// The window layer's container registry answers; without it no container exists.
const ContainerAnswers* answers()
{
    return UiHooks::instance().containerAnswers;
}
} // namespace

WciModule::WciModule(FrontCallRegistry* registry)
    : FrontCallModule(registry)
{
    // answers() is tested before every use, so without a registry the counts and the existence
    // flag come out as 0 instead of going through a null pointer.
    addFunction(frontCalls::childcount, 1, [this] { sendInteger(1, answers() ? answers()->childCount(value(0)) : 0); });
    addFunction(frontCalls::childinstances, 2,
                [this] { sendInteger(1, answers() ? answers()->childInstances(value(0), value(1)) : 0); });
    addFunction(frontCalls::containerexists, 1,
                [this] { sendInteger(1, answers() && answers()->exists(value(0)) ? 1 : 0); });
}
