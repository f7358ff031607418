#pragma once
// A terminal login on a server, through the terminal program: the host is
// resolved and probed, a missing user name and password are asked for, and
// a terminal (Term) logs in and starts the runtime, which connects back.

#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include "shell/shortcuts/Shortcut.h"

class QHostInfo;

class DirectSh : public Shortcut
{
    Q_OBJECT
public:
    static QString typeName() { return QStringLiteral("direct"); }
    // The terminal program's file name, in the program's directory.
    static QString programName() { return QStringLiteral("rezivi"); }
    // Where the terminal program is looked for: the program's directory,
    // unless set (tests run a stand-in).
    static QString programDirectory();
    static void setProgramDirectory(const QString& directory);
    // How long the probe waits for a host that does not answer; tests wait less.
    static constexpr int defaultProbeTimeout = 15000;
    static void setProbeTimeout(int milliseconds);

    DirectSh();

    void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
               const QString& command, const QString& type) override;
    QString type() const override { return typeName(); }

private Q_SLOTS:
    void connected();
    void error(int code);
    void resultsReady(const QHostInfo& info);

private:
    void startNow(const QString& user, const QString& host, const QString& password, const QString& command,
                  const QString& type);
    void probe(const QString& address, const QString& portParameter);
    // The probe had no answer in its time.
    void noAnswer();
    // The password of this start; false when the prompt was cancelled.
    bool askPassword();
    void runTerminal();

    QTcpSocket m_Probe;
    QTimer m_ProbeTimer;
    QString m_User;
    QString m_LastTypedUser;
    QString m_Host;
    QString m_Password;
    QString m_Command;
    QString m_Type;
    QString m_PortText;
    // The port the probe went to.
    int m_ProbedPort = 0;
    int m_Lookup = -1;
    QString m_ClientAddress;
    QString m_HostAddress;
};
