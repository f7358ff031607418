/*
 * Keeps the replaceable beeper in a file-level pointer; instance falls back to a static
 * SystemBeeper, which calls QApplication::beep, while no beeper is set.
 */
#include "core/tree/Beeper.h"

#include <QApplication>

namespace {
class SystemBeeper : public Beeper
{
public:
    void beep() override { QApplication::beep(); }
};

SystemBeeper g_SystemBeeper;
Beeper* g_Beeper = nullptr;
} // namespace

Beeper::~Beeper() = default;

Beeper* Beeper::instance()
{
    return g_Beeper ? g_Beeper : &g_SystemBeeper;
}

void Beeper::setInstance(Beeper* beeper)
{
    g_Beeper = beeper;
}
