#pragma once
// The module's one window: the question whether to trust a host and user,
// naming the local account a Yes lets them act as.
// A client's thread asks; the box is shown on the GUI thread through a
// queued call, and the client's thread blocks until the user answers or
// the daemon stops. A stop answers No at once and withdraws the box, so that
// stopping never waits for the GUI thread. The box waits while another
// modal box of the client is open, and never runs a modal loop of its own.

#include <QObject>
#include <QPointer>
#include <memory>
#include <stop_token>
#include <string>

class QMessageBox;

class GuiPrompt
{
public:
    // Made and deleted on the GUI thread; deleted only after the daemon's
    // threads have ended.
    GuiPrompt();
    ~GuiPrompt();
    GuiPrompt(const GuiPrompt&) = delete;
    GuiPrompt& operator=(const GuiPrompt&) = delete;

    // From a client's thread: true when the user answers Yes.
    bool ask(const std::string& host, const std::string& user, const std::string& account, std::stop_token stop);

private:
    struct Question;

    void show(const std::shared_ptr<Question>& question);
    void withdraw(const std::shared_ptr<Question>& question);

    // Lives on the GUI thread: the queued calls go to it, and die with it.
    QObject m_Context;
    bool m_HasWidgets = false;
    QPointer<QMessageBox> m_Box;
    std::shared_ptr<Question> m_Shown;
};
