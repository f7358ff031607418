/*
 * Drives a Blink with a single-shot timer, restarting the timer after every step that is not the
 * last. Also holds the layouts chosen for debug drawing. end stops the timer before unmarking, so
 * no step runs after it.
 */
#include "shell/viewers/Highlighting.h"

#include "windows/layouts/FBoxLayout.h"
#include "windows/layouts/FGridLayout.h"

Highlighting::Highlighting()
{
    m_Timer.setSingleShot(true);
    m_Timer.setInterval(Blink::interval);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] { step(); });
}

Highlighting::~Highlighting()
{
    end();
}

void Highlighting::blink(std::vector<std::unique_ptr<BlinkMark>> marks)
{
    m_Blink.begin(std::move(marks));
    m_Timer.start();
}

void Highlighting::setGrid(FGridLayout* grid)
{
    m_Grid = grid;
}

void Highlighting::setBox(FBoxLayout* box)
{
    m_Box = box;
    // Switched on here and off in end, but only while the box still exists.
    if (box)
        box->doDebugOn();
}

void Highlighting::step()
{
    if (m_Blink.nextStep())
        m_Timer.start();
}

void Highlighting::end()
{
    m_Timer.stop();
    m_Blink.end();
    if (m_Box)
        m_Box->doDebugOff();
    m_Grid = nullptr;
    m_Box = nullptr;
}

FGridLayout* Highlighting::grid() const
{
    return m_Grid;
}

FBoxLayout* Highlighting::box() const
{
    return m_Box;
}
