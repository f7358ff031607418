#pragma once
// The system's message beep behind one replaceable object, so that a test can
// hear what would sound while the machine stays silent.

class Beeper
{
public:
    virtual ~Beeper();
    virtual void beep() = 0;

    static Beeper* instance();
    // Replaces the process-wide beeper (the previous one is not deleted);
    // null restores the one that sounds the system's beep.
    static void setInstance(Beeper* beeper);
};
