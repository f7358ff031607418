#pragma once
// What the debug viewers make blink: widgets get a red background and are enabled on odd steps, and
// every step after puts back exactly what the mark changed. Steps 0 to 8 run one a tick; whatever
// ends a blink early (another row, the node going, the viewer going) ends it unmarked.

#include <QPalette>
#include <QPointer>
#include <memory>
#include <vector>

class Node;
class QWidget;

class BlinkMark
{
public:
    virtual ~BlinkMark();
    virtual void mark() = 0;
    virtual void unmark() = 0;
    // Whether the mark changes the node: a node that goes takes its marks with it.
    virtual bool concerns(const Node* node) const;
};

// A widget painted red, and a widget (the same or its outer one) enabled while marked. What the
// program sets on the widget meanwhile wins over what the mark saved.
class WidgetMark : public BlinkMark
{
public:
    explicit WidgetMark(QWidget* tinted, QWidget* enabled = nullptr);
    void mark() override;
    void unmark() override;

private:
    void tint(QWidget* widget);
    void untint(QWidget* widget);

    QPointer<QWidget> m_Tinted;
    QPointer<QWidget> m_Enabled;
    bool m_Marked = false;
    bool m_OwnPalette = false;
    bool m_AutoFill = false;
    QPalette m_SavedPalette;
    bool m_ForcedEnabled = false;
};

class Blink
{
public:
    static constexpr int interval = 200;
    static constexpr int lastStep = 8;

    Blink() = default;
    ~Blink();
    Blink(const Blink&) = delete;
    Blink& operator=(const Blink&) = delete;

    // Ends the running blink, then takes the marks; the first step is the next tick's.
    void begin(std::vector<std::unique_ptr<BlinkMark>> marks);
    // Runs the next step; false when it was the last.
    bool nextStep();
    // Unmarks everything and forgets the marks.
    void end();
    // Drops the node's marks without touching the node.
    void forget(const Node* node);
    bool isRunning() const { return !m_Marks.empty(); }
    bool isMarked() const { return m_Marked; }

private:
    std::vector<std::unique_ptr<BlinkMark>> m_Marks;
    int m_Step = 0;
    bool m_Marked = false;
};
