// An application behind the application server, reached as in the field:
// the scripted PYX behind nginx with TLS and Basic authentication, through
// tinyproxy with a login of its own. Afterwards no password or credential
// token is anywhere the client writes.

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include "core/net/ControllerAS.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginTemplate.h"
#include "core/settings/AppSettings.h"
#include "core/tree/View.h"
#include "tests/core/net/LoginTestSupport.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/DebugOutput.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OutsidePrograms.h"
#include "tests/support/PyxServer.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QString task = QStringLiteral("10.20");
const QString serverPassword = QStringLiteral("Pyx-S3cret");
const QString proxyPassword = QStringLiteral("Pr0xy-S3cret");

QString filesUnder(const QString& directory)
{
    QString text;
    QDirIterator files(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(file.readAll());
    }
    return text;
}
} // namespace

class TestPyxPeers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void behindNginxAndProxyWithLogins();
    void noSecretWritten();
    void refusedCertificateEndsSilently();

private:
    TemporarySettings m_Settings;
    TestCertificates m_Certificates;
    QTemporaryDir m_Files;
    NginxServer m_Nginx;
    TinyProxy m_Proxy;
    PyxServer m_Pyx;
    std::unique_ptr<ClientHarness> m_Client;
    quint16 m_NginxPort = 0;
    quint16 m_ProxyPort = 0;
    OpensslServer m_SelfSigned;
    quint16 m_SelfSignedPort = 0;
};

void TestPyxPeers::initTestCase()
{
    for (const auto& [program, package] : {std::pair{QStringLiteral("nginx"), QStringLiteral("nginx-light")},
                                           std::pair{QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy")},
                                           std::pair{QStringLiteral("openssl"), QStringLiteral("openssl")}}) {
        if (const QString missing = missingProgram(program, package); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    recordDebugOutput();
    QVERIFY2(m_Certificates.make(), qPrintable(m_Certificates.error()));
    m_Certificates.trustAuthority();
    QFile htpasswd(m_Files.filePath(QStringLiteral("htpasswd")));
    QVERIFY(htpasswd.open(QIODevice::WriteOnly));
    htpasswd.write(htpasswdLine(QStringLiteral("anna"), serverPassword).toLatin1() + '\n');
    htpasswd.close();
    m_NginxPort = freePorts(3);
    m_ProxyPort = quint16(m_NginxPort + 1);
    m_SelfSignedPort = quint16(m_NginxPort + 2);
    const QString server =
        QStringLiteral("server {\n  listen 127.0.0.1:%1 ssl;\n  ssl_certificate %2;\n  ssl_certificate_key %3;\n"
                       "  location /pyx/ { auth_basic \"Orders Server\"; auth_basic_user_file %4;\n"
                       "    proxy_pass http://127.0.0.1:%5/; proxy_buffering off; proxy_read_timeout 300s; }\n}\n")
            .arg(m_NginxPort)
            .arg(m_Certificates.serverCertificate(), m_Certificates.serverKey(), htpasswd.fileName())
            .arg(m_Pyx.port());
    QVERIFY(m_Nginx.start(server, m_NginxPort));
    QVERIFY(m_Proxy.start(m_ProxyPort, QStringLiteral("proxyuser"), proxyPassword));
    QVERIFY2(m_Certificates.makeSelfSigned(QStringLiteral("self"), QStringLiteral("/O=Unknown/CN=localhost")),
             qPrintable(m_Certificates.error()));
    QVERIFY(m_SelfSigned.start(m_SelfSignedPort, m_Certificates.path(QStringLiteral("self.pem")),
                               m_Certificates.path(QStringLiteral("self.key"))));
    m_Client = std::make_unique<ClientHarness>();
}

void TestPyxPeers::cleanupTestCase()
{
    m_Client.reset();
    qInstallMessageHandler(nullptr);
}

void TestPyxPeers::behindNginxAndProxyWithLogins()
{
    QStringList realms;
    answerLogin(m_Client->prompter(), QStringLiteral("proxyuser"), proxyPassword, &realms);
    answerLogin(m_Client->prompter(), QStringLiteral("anna"), serverPassword, &realms);
    FakeZre::Meta meta;
    m_Pyx.send(task, FakeZre::metaCommand(meta).toLatin1());
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), QStringLiteral("https://localhost:%1/pyx/").arg(m_NginxPort),
                         QStringLiteral("orders"), true, 2, QStringLiteral("http://127.0.0.1:%1").arg(m_ProxyPort));
    QVERIFY(QTest::qWaitFor([&controller] { return controller && controller->isRegistered(); }, 30000));
    QCOMPARE(realms, (QStringList{QStringLiteral("Tinyproxy"), QStringLiteral("Orders Server")}));
    QVERIFY(m_Proxy.log().contains(QStringLiteral("CONNECT localhost:%1").arg(m_NginxPort)));
    QVERIFY(m_Pyx.waitForPosts(task, 1, 30000));
    QCOMPARE(m_Pyx.requests().first().path, QStringLiteral("/ja/r/orders"));

    // A window shows, and what is typed in it reaches the server.
    m_Pyx.send(task, fieldTree(formField(3, QStringLiteral("customer"),
                                         QStringLiteral("{active \"1\"} {dialogType \"Input\"}"),
                                         QStringLiteral("Edit"), QString()),
                               QStringLiteral("{Dialog 10 {{active \"1\"}} {}}"))
                         .toLatin1());
    QVERIFY(QTest::qWaitFor([&controller] { return controller && controller->view().nodeById(3); }, 30000));
    QLineEdit* edit = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((edit = controller->view().nodeById(1)->widget()->window()->findChild<QLineEdit*>(
                                  QStringLiteral("w_FormField_customer")))
                                 && edit->isVisible(),
                             30000);
    QTest::keyClicks(edit, QStringLiteral("typed value"));
    controller->view().eventQueue().queueActionEvent(controller->view().nodeById(9));
    QVERIFY(m_Pyx.waitForPosts(task, 2, 30000));
    QVERIFY(QString::fromLatin1(m_Pyx.posts(task).at(1).data).contains(QLatin1String("{ value \"typed value\" }")));

    // A child task logs in with what was given.
    m_Pyx.answer(QStringLiteral("11.21"), QByteArray(), FakeZre::metaCommand(meta).toLatin1());
    m_Pyx.answer(task, "##NEWTASK=11.21.5\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_Client->view().registry()->count(), 2, 30000);
    QCOMPARE(m_Client->prompter().dialogs().size(), 2);
    // Every request reached the server with the server's credentials only.
    for (const PyxServer::Request& request : m_Pyx.requests()) {
        QCOMPARE(request.headers.value(QStringLiteral("authorization")),
                 QStringLiteral("Basic ") + HttpCredentialStore::base64(QStringLiteral("anna:") + serverPassword));
        QVERIFY(!request.headers.contains(QStringLiteral("proxy-authorization")));
    }
}

void TestPyxPeers::noSecretWritten()
{
    AppSettings::instance()->sync();
    const QString secrets[] = {
        serverPassword,
        proxyPassword,
        HttpCredentialStore::base64(QStringLiteral("anna:") + serverPassword),
        HttpCredentialStore::base64(QStringLiteral("proxyuser:") + proxyPassword),
    };
    QString logs;
    for (const LogLine& line : m_Client->view().log())
        logs += line.text + QLatin1Char('\n');
    const QString settings = filesUnder(qEnvironmentVariable("XDG_CONFIG_HOME"));
    QVERIFY(!logs.isEmpty());
    for (const QString& secret : secrets) {
        QVERIFY2(!recordedDebugOutput().contains(secret), qPrintable(secret));
        QVERIFY2(!logs.contains(secret), qPrintable(secret));
        QVERIFY2(!settings.contains(secret), qPrintable(secret));
    }
}

// A server whose certificate the user refuses: the application ends without a word.
void TestPyxPeers::refusedCertificateEndsSilently()
{
    m_Client->prompter().clear();
    m_Client->prompter().onDialog([](QDialog*) { return int(QMessageBox::No); });
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), QStringLiteral("https://localhost:%1/").arg(m_SelfSignedPort),
                         QStringLiteral("orders"), false, 0, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!controller, 30000);
    QCOMPARE(m_Client->prompter().dialogs(), QStringList{QString()});
    QTest::qWait(100);
    QVERIFY(m_Client->prompter().asked().isEmpty());
}

QTEST_MAIN(TestPyxPeers)
#include "tst_pyxpeers.moc"
