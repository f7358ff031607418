#include "core/monitor/PromptQueue.h"

#include <QTimer>

PromptQueue& PromptQueue::instance()
{
    static PromptQueue queue;
    return queue;
}

bool PromptQueue::ask(const Box& box, QObject* context, Answered answered)
{
    return enqueue({box, nullptr, context, context != nullptr, std::move(answered)});
}

bool PromptQueue::run(QObject* context, std::function<int()> show, Answered answered)
{
    return enqueue({Box(), std::move(show), context, context != nullptr, std::move(answered)});
}

bool PromptQueue::enqueue(Queued queued)
{
    if (m_Boxes.size() >= capacity) {
        qWarning("Too many boxes waiting: \"%s\" refused", qPrintable(queued.box.caption));
        return false;
    }
    m_Boxes.append(std::move(queued));
    scheduleNext();
    return true;
}

bool PromptQueue::inform(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text)
{
    return ask({parent, icon, caption, text, {QStringLiteral("OK")}, 0, 0}, nullptr, nullptr);
}

void PromptQueue::scheduleNext()
{
    if (m_Scheduled || m_Showing || m_Receiving > 0 || m_Boxes.isEmpty())
        return;
    m_Scheduled = true;
    QTimer::singleShot(0, this, &PromptQueue::showNext);
}

void PromptQueue::showNext()
{
    m_Scheduled = false;
    if (m_Showing || m_Receiving > 0 || m_Boxes.isEmpty())
        return;
    const Queued queued = m_Boxes.takeFirst();
    // A box for something that is gone asks nothing.
    if (queued.hasContext && !queued.context) {
        scheduleNext();
        return;
    }
    m_Showing = true;
    const Box& box = queued.box;
    const int button = queued.show ? queued.show()
                                   : Prompter::instance()->ask(box.parent, box.icon, box.caption, box.text, box.buttons,
                                                               box.defaultButton, box.escapeButton);
    m_Showing = false;
    if (queued.answered && (!queued.hasContext || queued.context))
        queued.answered(button);
    scheduleNext();
}

PromptQueue::ReceiveScope::ReceiveScope()
{
    ++instance().m_Receiving;
}

PromptQueue::ReceiveScope::~ReceiveScope()
{
    if (--instance().m_Receiving == 0)
        instance().receiveEnded();
}

bool PromptQueue::mayReceive(QObject* receiver, std::function<void()> resume)
{
    if (m_Receiving == 0)
        return true;
    m_Resumes.append({receiver, std::move(resume)});
    return false;
}

void PromptQueue::receiveEnded()
{
    // From the event loop, so that a resumed receive path never runs inside
    // the frame of the one that just ended.
    for (const Waiting& waiting : std::exchange(m_Resumes, {})) {
        if (waiting.context)
            QTimer::singleShot(0, waiting.context.data(), waiting.run);
    }
    scheduleNext();
}
