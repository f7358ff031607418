#pragma once
// Real programs that the client meets, started by a test on loopback and
// ended with it: nginx, tinyproxy and openssl's test server, with a
// certificate authority and certificates made in the run.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The program's path (PATH, then the system's sbin directories); empty when
// it is not installed.
QString programPath(const QString& name);
// Why a test cannot run without the program, or empty when it is there.
QString missingProgram(const QString& name, const QString& package);

// A line of an htpasswd file for nginx's Basic authentication.
QString htpasswdLine(const QString& user, const QString& password);

// One started program, ended (by its own process) when the object goes.
class RunningProgram
{
public:
    ~RunningProgram();
    // Starts it and waits until the port takes connections.
    bool start(const QString& program, const QStringList& arguments, quint16 port);
    // Starts it and waits, at most timeoutMs, until it says by `ready` that it serves.
    bool start(const QString& program, const QStringList& arguments, const std::function<bool()>& ready, int timeoutMs);
    QString output() const;

private:
    std::unique_ptr<QProcess> m_Process;
};

// A certificate authority and the certificates signed by it, in a
// temporary directory.
class TestCertificates
{
public:
    // The authority, and a server certificate for "localhost" and 127.0.0.1.
    bool make();
    // A self-signed certificate with the given subject ("/O=.../CN=...");
    // the files are name.pem and name.key.
    bool makeSelfSigned(const QString& name, const QString& subject);
    QString path(const QString& file) const { return m_Directory.filePath(file); }
    QString authority() const { return path(QStringLiteral("ca.pem")); }
    QString serverCertificate() const { return path(QStringLiteral("server.pem")); }
    QString serverKey() const { return path(QStringLiteral("server.key")); }
    // Trusts the authority for every TLS connection of the process made from now on.
    void trustAuthority() const;
    QString error() const { return m_Error; }

private:
    bool openssl(const QStringList& arguments);

    QTemporaryDir m_Directory;
    QString m_Error;
};

// nginx with the given server blocks; "@DIR@" in them stands for its directory.
class NginxServer
{
public:
    bool start(const QString& servers, quint16 firstPort);
    QString path(const QString& file) const { return m_Directory.filePath(file); }
    // The lines of the access log, written in the format "access".
    QStringList accessLog() const;
    // The log format that the server blocks name as "access": request,
    // connection, its request count, authorization and proxy-authorization.
    static QString accessFormat();

private:
    QTemporaryDir m_Directory;
    RunningProgram m_Program;
};

// tinyproxy, optionally asking for Basic credentials.
class TinyProxy
{
public:
    bool start(quint16 port, const QString& user = QString(), const QString& password = QString());
    QString log() const;

private:
    QTemporaryDir m_Directory;
    RunningProgram m_Program;
};

// A window manager (openbox) on the test's X server, as on a person's desktop: it frames, places and
// activates the top-level windows of every program on the display.
class WindowManager
{
public:
    // Starts it and waits, for a few seconds at most, until it manages the screen.
    bool start();
    QString error() const { return m_Error; }

private:
    RunningProgram m_Program;
    QString m_Error;
};

// "openssl s_server -www" with the certificate and key.
class OpensslServer
{
public:
    bool start(quint16 port, const QString& certificate, const QString& key);

private:
    RunningProgram m_Program;
};
