#pragma once
// Ends the event loop on SIGTERM, SIGHUP and SIGINT, so that the terminal
// program hangs up its session and removes its link before it goes.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace rezivi {

class EndSignals : public QObject
{
    Q_OBJECT
public:
    EndSignals();
    ~EndSignals() override;

private:
    std::unique_ptr<QSocketNotifier> m_Notifier;
};

} // namespace rezivi
