/*
 * Keys each request by its kind and content, so that repeats fold into one entry, and opens
 * entries one at a time from a zero-delay timer once no box is open and no receive path runs.
 * enqueue either adds an asker to a matching open or waiting entry, or appends a new entry. That
 * entry is charged to the receiver in scope, else to the context, else to the client. showNext
 * moves the head into m_Open before showing it, then hands the button to each asker still alive.
 * ReceiveScope counts nested receive paths, and the last one to end resumes the deferred receives
 * and schedules the queue.
 */
#include "core/monitor/PromptQueue.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
// Splits the parts of a key so that no two boxes share one by accident.
constexpr QChar keySeparator = QChar(0x1f);

QString keyOf(const PromptQueue::Box& box)
{
    // Joining the parts with the separator keeps adjacent parts from merging, so caption "a" with
    // text "bc" never keys like caption "ab" with text "c".
    return QStringList({QString::number(box.icon), box.caption, box.text, box.buttons.join(keySeparator)})
        .join(keySeparator);
}
} // namespace

PromptQueue& PromptQueue::instance()
{
    static PromptQueue queue;
    return queue;
}

bool PromptQueue::ask(const Box& box, QObject* context, Answered answered)
{
    const auto show = [box] {
        return Prompter::instance()->ask(box.parent, box.icon, box.caption, box.text, box.buttons, box.defaultButton,
                                         box.escapeButton);
    };
    // The kind prefix keeps a box, a dialog and a run from sharing a key even when their other
    // parts match.
    return enqueue(QStringLiteral("box") + keySeparator + keyOf(box), show, context, std::move(answered));
}

bool PromptQueue::inform(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text)
{
    return ask({parent, icon, caption, text, {QStringLiteral("OK")}, 0, 0}, nullptr, nullptr);
}

bool PromptQueue::runDialog(const QString& key, QObject* context, std::function<void()> run)
{
    const auto show = [run = std::move(run)] {
        run();
        return 0;
    };
    return enqueue(QStringLiteral("dialog") + keySeparator + key, show, context, nullptr);
}

bool PromptQueue::run(QObject* context, std::function<int()> show, Answered answered)
{
    // The serial gives every call a fresh key, so findQueued never matches it and each call queues
    // its own entry.
    return enqueue(QStringLiteral("run") + keySeparator + QString::number(++m_RunSerial), std::move(show), context,
                   std::move(answered));
}

bool PromptQueue::enqueue(const QString& key, std::function<int()> show, QObject* context, Answered answered)
{
    // hasContext records whether a context was given at all, so a null context never counts as
    // gone, while a deleted one does.
    const Asker asker{context, context != nullptr, std::move(answered)};
    if (Queued* same = findQueued(key)) {
        // A repeat without an answer to wait for is that box already.
        if (!asker.answered)
            return true;
        // A joined entry keeps its first owner and only its askers grow; past maxAskers the caller
        // is refused and its answer never runs.
        if (same->askers.size() >= maxAskers)
            return false;
        same->askers.append(asker);
        return true;
    }
    // While a receive path runs, the box is charged to that receiver rather than to the context; a
    // null owner marks the box as the client's.
    const QObject* owner = m_Receiving > 0 ? m_Receiver : context;
    // Only waiting entries are counted, not the open one, so one owner may have capacity entries
    // waiting besides the box that shows.
    if (waitingOf(owner) >= capacity) {
        qWarning("%d boxes of one owner are waiting already: one more is refused", capacity);
        return false;
    }
    m_Boxes.append({key, std::move(show), {asker}, owner, owner == nullptr});
    scheduleNext();
    return true;
}

PromptQueue::Queued* PromptQueue::findQueued(const QString& key)
{
    // The open entry is checked first, so a repeat raised while it shows takes its answer instead
    // of queuing again.
    if (m_Open && m_Open->key == key)
        return m_Open.get();
    const auto found =
        std::find_if(m_Boxes.begin(), m_Boxes.end(), [&key](const Queued& each) { return each.key == key; });
    return found == m_Boxes.end() ? nullptr : &*found;
}

qsizetype PromptQueue::waitingOf(const QObject* owner) const
{
    // A null owner counts the client's boxes; a box whose owner was deleted has a null pointer but
    // no client flag, so it counts against nobody.
    return std::count_if(m_Boxes.cbegin(), m_Boxes.cend(),
                         [owner](const Queued& each) { return owner ? each.owner == owner : each.ownedByClient; });
}

void PromptQueue::boxesClosed()
{
    scheduleNext();
    Q_EMIT allBoxesClosed();
}

void PromptQueue::scheduleNext()
{
    // m_Scheduled allows one pending timer at most; the other conditions are checked again in
    // showNext, since they may change before the timer fires.
    if (m_Scheduled || m_Open || m_Receiving > 0 || m_Boxes.isEmpty() || Prompter::isBoxOpen())
        return;
    m_Scheduled = true;
    QTimer::singleShot(0, this, &PromptQueue::showNext);
}

void PromptQueue::showNext()
{
    m_Scheduled = false;
    if (m_Open || m_Receiving > 0 || m_Boxes.isEmpty() || Prompter::isBoxOpen())
        return;
    // Moved out of the list before show runs, so findQueued finds it as m_Open during its modal
    // loop and repeats raised there join its askers.
    m_Open = std::make_unique<Queued>(m_Boxes.takeFirst());
    // A box for things that are all gone asks nothing.
    const bool wanted =
        std::any_of(m_Open->askers.cbegin(), m_Open->askers.cend(), [](const Asker& asker) { return !asker.isGone(); });
    // -1 means unanswered when every asker is gone; no callback runs then.
    const int button = wanted ? m_Open->show() : -1;
    // Released before the callbacks, so an answer that queues the same key starts a new entry
    // rather than joining this finished one.
    const std::unique_ptr<Queued> answered = std::move(m_Open);
    if (wanted) {
        // Askers that joined while the box was open are answered too.
        for (const Asker& asker : answered->askers)
            if (asker.answered && !asker.isGone())
                asker.answered(button);
    }
    scheduleNext();
}

PromptQueue::ReceiveScope::ReceiveScope(const QObject* receiver)
    : m_Outer(std::exchange(instance().m_Receiver, receiver))
{
    ++instance().m_Receiving;
}

PromptQueue::ReceiveScope::~ReceiveScope()
{
    instance().m_Receiver = m_Outer;
    // Only the end of the outermost scope releases the waiting receives and boxes.
    if (--instance().m_Receiving == 0)
        instance().receiveEnded();
}

bool PromptQueue::mayReceive(QObject* receiver, std::function<void()> resume)
{
    if (m_Receiving == 0)
        return true;
    // A receiver deleted before the resume runs is skipped in receiveEnded.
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
    // Boxes held back during the receive may open now.
    scheduleNext();
}
