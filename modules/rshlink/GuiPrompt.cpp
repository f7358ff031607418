#include "modules/rshlink/GuiPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <condition_variable>
#include <mutex>

namespace {
// While another modal box is open, how often to look again.
constexpr int busyRetryMs = 250;
} // namespace

struct GuiPrompt::Question
{
    QString text;
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;
    bool yes = false;

    // The first answer counts: the user's, or No at the stop.
    void answer(bool accepted)
    {
        {
            const std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            yes = accepted;
        }
        answered.notify_all();
    }
    bool isDone()
    {
        const std::lock_guard lock(mutex);
        return done;
    }
};

GuiPrompt::GuiPrompt()
    : m_HasWidgets(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (QCoreApplication::instance())
        m_Context.moveToThread(QCoreApplication::instance()->thread());
}

GuiPrompt::~GuiPrompt()
{
    delete m_Box;
}

bool GuiPrompt::ask(const std::string& host, const std::string& user, const std::string& account, std::stop_token stop)
{
    if (!m_HasWidgets)
        return false;
    auto question = std::make_shared<Question>();
    question->text =
        QCoreApplication::translate("GuiPrompt", "Unauthorized rsh access.\nDo you want to trust access from host "
                                                 "'%1' and user '%2'?\nA Yes lets them run commands and copy files "
                                                 "as the local user '%3' only.")
            .arg(QString::fromLocal8Bit(host), QString::fromLocal8Bit(user), QString::fromLocal8Bit(account));
    QMetaObject::invokeMethod(
        &m_Context, [this, question] { show(question); }, Qt::QueuedConnection);
    std::unique_lock lock(question->mutex);
    if (question->answered.wait(lock, stop, [&question] { return question->done; }))
        return question->yes;
    question->done = true;
    lock.unlock();
    QMetaObject::invokeMethod(
        &m_Context, [this, question] { withdraw(question); }, Qt::QueuedConnection);
    return false;
}

void GuiPrompt::show(const std::shared_ptr<Question>& question)
{
    if (question->isDone())
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(busyRetryMs, &m_Context, [this, question] { show(question); });
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QCoreApplication::translate("GuiPrompt", "RSH Authentication"),
                                question->text, QMessageBox::Yes | QMessageBox::No);
    // The names come from the peer: shown as they are. A key typed into
    // another window must not let a stranger in: No is the default.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, &m_Context, [this, box, question] {
        question->answer(box->clickedButton() == box->button(QMessageBox::Yes));
        m_Shown.reset();
    });
    m_Box = box;
    m_Shown = question;
    box->show();
    box->raise();
    box->activateWindow();
}

void GuiPrompt::withdraw(const std::shared_ptr<Question>& question)
{
    if (m_Shown != question || !m_Box)
        return;
    m_Box->disconnect(&m_Context);
    m_Box->close();
    m_Shown.reset();
}
