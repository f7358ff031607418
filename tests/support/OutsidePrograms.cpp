/*
 * Starts and stops the outside programs that tests talk to (nginx, tinyproxy, openbox, openssl
 * s_server) and makes the certificates and password lines they need. RunningProgram is the shared
 * core: it starts a process with merged output, waits until a readiness check passes or the
 * process ends, and on destruction terminates it, killing it when it does not end in time. The
 * server classes write a configuration into their own directory and then start through
 * RunningProgram, ready once their port accepts a loopback connection. The window manager instead
 * checks the screen and then shows a probe window. Programs are looked up on the search path first
 * and then in the system sbin folders.
 */
#include "tests/support/OutsidePrograms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>

#include "tests/support/XInput.h"

namespace {
// Bounds both the start of a program and the wait for it to become ready.
constexpr int startTimeout = 30000;
// A window manager takes the screen in a fraction of a second, on a loaded machine in a few.
constexpr int windowManagerTimeout = 10000;
// Once it serves, it puts a window on the screen at once.
constexpr int mapTimeout = 500;
// One connection attempt inside the readiness poll, which repeats until startTimeout.
constexpr int probeTimeout = 200;
constexpr int endTimeout = 5000;
// Generous, because key generation and signing on a loaded machine can take a while.
constexpr int opensslTimeout = 60000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate leaves no tail of a longer earlier file; false when opening fails or the write is
    // short.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool acceptsConnections(quint16 port)
{
    // A connection completed within probeTimeout counts as serving; the probe closes as it leaves
    // scope.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(probeTimeout);
}
} // namespace

QString programPath(const QString& name)
{
    // The sbin folders are tried second, so a program such as nginx in /usr/sbin is found even
    // when an ordinary user's PATH lacks them.
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
}

QString missingProgram(const QString& name, const QString& package)
{
    if (!programPath(name).isEmpty())
        return QString();
    // Empty means the program is present; otherwise the text serves as a skip reason.
    return QStringLiteral("%1 is not installed (scripts/packages installs %2)").arg(name, package);
}

QString htpasswdLine(const QString& user, const QString& password)
{
    QProcess openssl;
    // openssl passwd -apr1 prints an Apache MD5 hash, so the result has the user:hash form of an
    // htpasswd line; if openssl prints nothing it is just "user:".
    openssl.start(programPath(QStringLiteral("openssl")),
                  {QStringLiteral("passwd"), QStringLiteral("-apr1"), password});
    openssl.waitForFinished(opensslTimeout);
    return user + QLatin1Char(':') + QString::fromLatin1(openssl.readAllStandardOutput().trimmed());
}

// Running programs

RunningProgram::~RunningProgram()
{
    // Nothing to end when the program was never started or has already exited.
    if (!m_Process || m_Process->state() == QProcess::NotRunning)
        return;
    // Asks it to end first so it can clean up; a kill follows only after endTimeout.
    m_Process->terminate();
    if (!m_Process->waitForFinished(endTimeout)) {
        m_Process->kill();
        m_Process->waitForFinished(endTimeout);
    }
}

bool RunningProgram::start(const QString& program, const QStringList& arguments, quint16 port)
{
    // Ready once a loopback TCP connection to the port succeeds.
    return start(
        program, arguments, [port] { return acceptsConnections(port); }, startTimeout);
}

bool RunningProgram::start(const QString& program, const QStringList& arguments, const std::function<bool()>& ready,
                           int timeoutMs)
{
    // A second start replaces the process object held from an earlier one.
    m_Process = std::make_unique<QProcess>();
    m_Process->setProcessChannelMode(QProcess::MergedChannels);
    m_Process->start(programPath(program), arguments);
    if (!m_Process->waitForStarted(timeoutMs))
        return false;
    // qWaitFor polls ready repeatedly. The final state check makes a program that exited count as
    // a failure even when ready returned true.
    return QTest::qWaitFor([this, &ready] { return m_Process->state() != QProcess::Running || ready(); }, timeoutMs)
           && m_Process->state() == QProcess::Running;
}

QString RunningProgram::output() const
{
    // readAll consumes the output, so each call returns only what came since the last one.
    return m_Process ? QString::fromLocal8Bit(m_Process->readAll()) : QString();
}

// Certificates

bool TestCertificates::openssl(const QStringList& arguments)
{
    // Relative file names in the arguments land in the certificate directory.
    QProcess process;
    process.setWorkingDirectory(m_Directory.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programPath(QStringLiteral("openssl")), arguments);
    // A timeout or a nonzero exit records the command and its output in m_Error.
    if (!process.waitForFinished(opensslTimeout) || process.exitCode() != 0) {
        m_Error = QStringLiteral("openssl %1: %2")
                      .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::make()
{
    // Unencrypted P-256 keys, so servers can load them without a passphrase.
    const QStringList key{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    return writeFile(path(QStringLiteral("server.ext")), "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
           && openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key
                      + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=Kestrel Test Authority")})
           && openssl(QStringList{QStringLiteral("req")} + key
                      + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                    QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                    QStringLiteral("/CN=localhost")})
           && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

bool TestCertificates::makeSelfSigned(const QString& name, const QString& subject)
{
    // A certificate signed by its own key, written as name.key and name.pem.
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QLatin1String(".key"),
                    QStringLiteral("-out"), name + QLatin1String(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), subject});
}

void TestCertificates::trustAuthority() const
{
    // Changes the process-wide default, so only SSL sockets configured afterwards trust this
    // authority.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(authority()));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// nginx

QString NginxServer::accessFormat()
{
    // Fields are separated by | so tests can split each log line.
    return QStringLiteral("log_format access "
                          "'$request|$connection|$connection_requests|$http_authorization|$http_proxy_authorization';");
}

bool NginxServer::start(const QString& servers, quint16 firstPort)
{
    const QString directory = m_Directory.path();
    // The temporary folders the configuration points at must exist before nginx starts.
    for (const char* temporary : {"body", "proxy", "fastcgi", "uwsgi", "scgi"})
        QDir(directory).mkpath(QString::fromLatin1(temporary));
    // daemon off and master_process off keep nginx a single foreground process that RunningProgram
    // can watch and terminate; every path is put under the directory.
    const QString configuration =
        QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid @DIR@/nginx.pid;\n"
                       "error_log @DIR@/error.log info;\nevents { worker_connections 256; }\n"
                       "http {\n %1\n access_log @DIR@/access.log access;\n"
                       " client_body_temp_path @DIR@/body;\n proxy_temp_path @DIR@/proxy;\n"
                       " fastcgi_temp_path @DIR@/fastcgi;\n uwsgi_temp_path @DIR@/uwsgi;\n"
                       " scgi_temp_path @DIR@/scgi;\n default_type text/plain;\n%2\n}\n")
            .arg(accessFormat(), servers)
            .replace(QLatin1String("@DIR@"), directory);
    // Ready once firstPort accepts connections, so the server block listening there is the one
    // waited on.
    return writeFile(path(QStringLiteral("nginx.conf")), configuration.toUtf8())
           && m_Program.start(QStringLiteral("nginx"),
                              {QStringLiteral("-p"), directory + QLatin1Char('/'), QStringLiteral("-c"),
                               path(QStringLiteral("nginx.conf")), QStringLiteral("-e"),
                               path(QStringLiteral("error.log"))},
                              firstPort);
}

QStringList NginxServer::accessLog() const
{
    QFile file(m_Directory.filePath(QStringLiteral("access.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One entry per request, with fields in accessFormat's order.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// tinyproxy

bool TinyProxy::start(quint16 port, const QString& user, const QString& password)
{
    // Listens on loopback alone and logs into the test's directory.
    QString configuration = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\nLogLevel Info\n"
                                           "MaxClients 50\n")
                                .arg(port)
                                .arg(m_Directory.filePath(QStringLiteral("tinyproxy.log")));
    // Basic authentication is set only when a user is given.
    if (!user.isEmpty())
        configuration += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
    const QString file = m_Directory.filePath(QStringLiteral("tinyproxy.conf"));
    // -d keeps tinyproxy in the foreground, where RunningProgram can end it.
    return writeFile(file, configuration.toUtf8())
           && m_Program.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), file}, port);
}

QString TinyProxy::log() const
{
    QFile file(m_Directory.filePath(QStringLiteral("tinyproxy.log")));
    // Empty while nothing has been logged yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Window manager

bool WindowManager::start()
{
    m_Error = missingProgram(QStringLiteral("openbox"), QStringLiteral("openbox"));
    if (!m_Error.isEmpty())
        return false;
    // A window manager announces itself on the screen by a window of its own; one that ended may have
    // left its announcement behind, naming a window that is gone.
    const auto managing = [] {
        // The root window property holds the id of the manager's check window; both the property
        // and that window must exist.
        const QList<quint32> check = XInput::screenProperty("_NET_SUPPORTING_WM_CHECK");
        return !check.isEmpty() && XInput::windowExists(check.first());
    };
    // Started before openbox, so both the start and the probe share windowManagerTimeout.
    QElapsedTimer clock;
    clock.start();
    if (!m_Program.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, managing, windowManagerTimeout)) {
        m_Error = QStringLiteral("openbox did not take the screen: %1").arg(m_Program.output());
        return false;
    }
    // It announces itself before it serves, and a window shown in between stays unmapped: it serves
    // once a window shown anew is put on the screen.
    QWidget probe;
    probe.resize(8, 8);
    // Each showing gets mapTimeout; a window left unmapped is hidden and shown anew until the
    // shared clock runs out.
    while (clock.elapsed() < windowManagerTimeout) {
        probe.show();
        if (QTest::qWaitForWindowExposed(&probe, mapTimeout))
            return true;
        probe.hide();
    }
    m_Error = QStringLiteral("openbox shows no window: %1").arg(m_Program.output());
    return false;
}

// openssl s_server

bool OpensslServer::start(quint16 port, const QString& certificate, const QString& key)
{
    // Accepts on loopback alone; -www answers each request with a status page over TLS, and -quiet
    // keeps session output out of the log.
    return m_Program.start(QStringLiteral("openssl"),
                           {QStringLiteral("s_server"), QStringLiteral("-accept"),
                            QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"), certificate,
                            QStringLiteral("-key"), key, QStringLiteral("-www"), QStringLiteral("-quiet")},
                           port);
}
