#pragma once
// A terminal login on a server, through the terminal program: the host is
// resolved and probed, a missing user name and password are asked for, and
// a terminal (Term) logs in and starts the runtime, which connects back.

#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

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
    // How long the probe waits for a host that does not answer, and a
    // terminal for its host's first word; tests wait less.
    static constexpr int defaultProbeTimeout = 15000;
    static void setProbeTimeout(int milliseconds);
    static int probeTimeout();
    // How long the host's name may take to be looked up; tests wait less.
    static constexpr int defaultLookupTimeout = 15000;
    static void setLookupTimeout(int milliseconds);
    // Looks the name up and answers from the event loop, unless the context
    // is gone; the system's resolver unless set (tests use one that never answers).
    using HostLookup =
        std::function<void(const QString& name, QObject* context, std::function<void(const QHostInfo& info)> answered)>;
    static void setHostLookup(HostLookup lookup);
    // What a box says of a host that did not answer in time, with the port
    // that the type and the port text give.
    static QString noAnswerText(const QString& host, const QString& type, const QString& portText);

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
    void lookUp();
    // The port the shortcut names, else its type's.
    int configuredPort() const;
    // The lookup had no answer in its time.
    void lookupTimedOut();
    void probe(const QString& address, const QString& portParameter);
    // The probe reached the host; an SSH server's greeting is still awaited.
    void reached();
    // The probe had no answer in its time.
    void noAnswer();
    // The password of this start; false when the prompt was cancelled.
    bool askPassword();
    void runTerminal();

    QTcpSocket m_Probe;
    QTimer m_ProbeTimer;
    // The probe waits for the host's greeting.
    bool m_AwaitingGreeting = false;
    QTimer m_LookupTimer;
    // Tells a lookup's answer from an earlier one's, given up.
    quint64 m_LookupNumber = 0;
    QString m_User;
    QString m_LastTypedUser;
    QString m_Host;
    QString m_Password;
    QString m_Command;
    QString m_Type;
    QString m_PortText;
    // The port the probe went to.
    int m_ProbedPort = 0;
    QString m_ClientAddress;
    QString m_HostAddress;
};
