#pragma once
// Counts the beeps instead of sounding them, for as long as it lives.

#include "core/tree/Beeper.h"

class CountingBeeper : public Beeper
{
public:
    CountingBeeper() { Beeper::setInstance(this); }
    ~CountingBeeper() override { Beeper::setInstance(nullptr); }
    void beep() override { ++beeps; }
    int beeps = 0;
};
