#pragma once
// What a debug viewer shows of its chosen row: the blink of its marks, one step a tick, and the layout
// whose debug frames it may switch. Choosing anew, or the viewer going, ends all of it unmarked.

#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "shell/viewers/Blink.h"

class FBoxLayout;
class FGridLayout;

class Highlighting
{
public:
    Highlighting();
    ~Highlighting();
    Highlighting(const Highlighting&) = delete;
    Highlighting& operator=(const Highlighting&) = delete;

    // Starts blinking the marks; the first step comes a tick later.
    void blink(std::vector<std::unique_ptr<BlinkMark>> marks);
    // The grid layout whose debug drawing order the viewer toggles.
    void setGrid(FGridLayout* grid);
    // The box layout whose debug frames are drawn until the highlighting ends.
    void setBox(FBoxLayout* box);
    // Runs the next blink step, and asks for the one after it while there is one.
    void step();
    // Ends the blink unmarked, switches the box's frames off and forgets both layouts.
    void end();
    // Drops the node's marks without touching the node.
    void forget(const Node* node) { m_Blink.forget(node); }

    // Each null once its layout is gone.
    FGridLayout* grid() const;
    FBoxLayout* box() const;
    bool isBlinking() const { return m_Blink.isRunning(); }
    bool isMarked() const { return m_Blink.isMarked(); }

private:
    Blink m_Blink;
    QTimer m_Timer;
    QPointer<FGridLayout> m_Grid;
    QPointer<FBoxLayout> m_Box;
};
