#pragma once
// Watches the client's end of the terminal program: the pipe on standard
// input that the client holds while it runs. When the client ends, however
// it ends, the pipe closes and the terminal program must not outlive it
// with a logged-in session that nobody can see or reach.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace rezivi {

class ClientWatch : public QObject
{
    Q_OBJECT
public:
    // Watches standard input when it is a pipe or a socket (a terminal
    // program run by hand from a shell has no client to lose).
    ClientWatch();
    ~ClientWatch() override;

Q_SIGNALS:
    void clientGone();

private:
    void readInput();

    std::unique_ptr<QSocketNotifier> m_Notifier;
};

} // namespace rezivi
