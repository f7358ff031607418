// Logins of HTTP servers and proxies: the credentials of the process, the
// Base64 of Basic credentials, saved passwords read from the settings, and
// the login form with its pre-filling and automatic filling.

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "core/monitor/PromptQueue.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginPrompt.h"
#include "core/net/LoginTemplate.h"
#include "core/net/SavedPassword.h"
#include "core/settings/AppSettings.h"
#include "platform/UserName.h"
#include "tests/core/net/LoginTestSupport.h"
#include "tests/support/OutsidePrograms.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Every helper and test uses this one host. It goes into the settings keys, the credential store
// origins and the expected window caption.
const QString host = QStringLiteral("pyx.example");
// Tests that need an origin apart from the shared one use port + 1.
// lookupWithoutUserFindsLastAnswer shows that the store keeps each port separately.
constexpr int port = 8443;

// What another tool saves: "user:password" in DES-OFB, written out in
// hexadecimal, with the key and vector made from the entry as the client makes them.
QString savedValue(const QString& user, const QString& plainText, QString* error)
{
    // The key is the first 8 bytes of a SHA-256 digest over a fixed prefix, the account name from
    // platform::userName(), the user and the host. DES takes an 8-byte key, and the derivation
    // must match the reader's, or savedPassword decrypts to other text.
    const QByteArray key =
        QCryptographicHash::hash((QStringLiteral("KestrelHostPw") + platform::userName() + user + host).toUtf8(),
                                 QCryptographicHash::Sha256)
            .left(8);
    // For "carla" the entry is "carlapyx.example" (16 characters). Its left(10) is "carlapyx.e"
    // and its right(10) is "yx.example". Only the first 8 Base64 characters are kept, and those
    // come from the fixed prefix alone, so the entry never changes the vector.
    const QString entry = user + host;
    const QByteArray iv =
        (QStringLiteral("KestrelSavedHostPasswordIv") + entry.left(10) + entry.right(10)).toUtf8().toBase64().left(8);
    // Encryption runs in the openssl command-line tool. "-provider legacy" loads the provider that
    // holds DES, and naming "default" as well keeps the standard algorithms available next to it.
    QProcess openssl;
    openssl.start(programPath(QStringLiteral("openssl")),
                  {QStringLiteral("enc"), QStringLiteral("-des-ofb"), QStringLiteral("-provider"),
                   QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
                   QStringLiteral("-K"), QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
                   QString::fromLatin1(iv.toHex())});
    // The whole "user:password" text is encrypted, for example "carla:s3cret:x", not just the
    // password.
    openssl.write(plainText.toLatin1());
    // Closing the write channel gives openssl end of input. Without it, enc keeps waiting and
    // waitForFinished runs into its 30-second limit.
    openssl.closeWriteChannel();
    // On a timeout or a nonzero exit code, openssl's error output is handed back through error and
    // the result is empty. The caller reports that text through QVERIFY2.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAllStandardError());
        return QString();
    }
    // OFB adds no padding, so the 14 bytes of "carla:s3cret:x" become 14 cipher bytes, which is 28
    // hexadecimal characters.
    return QString::fromLatin1(openssl.readAllStandardOutput().toHex());
}

// The value goes under /hostPassword/host:port:user, the layout that savedPassword::key produces.
void save(const QString& user, const QString& value)
{
    AppSettings::instance()->writeEntry(QStringLiteral("/hostPassword/%1:%2:%3").arg(host).arg(port).arg(user), value);
}

// Builds a request for the shared origin. A retry is false unless asked for, and remembering the
// password is allowed.
LoginRequest loginFor(const QString& user, bool retry = false)
{
    LoginRequest request;
    // The caption becomes the form's window title, "Connect to pyx.example".
    request.caption = QStringLiteral("Connect to ") + host;
    // The realm is shown in the form's title label.
    request.realm = QStringLiteral("Orders");
    request.origin = {host, port, true};
    request.user = user;
    request.retry = retry;
    request.mayRememberPassword = true;
    return request;
}

} // namespace

// QtTest runs each private slot as a test, calling init before each one. Each slot ending in _data
// supplies the rows for the slot of the same name.
class TestHttpLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void base64_data();
    void base64();
    void passwordWithColonSurvives();
    void lookupWithoutUserFindsLastAnswer();
    void formLayout();
    void knownAnswerNeedsNoForm();
    void retryShowsFormWithKnownAnswer();
    void formAnswerIsRemembered();
    void cancelledFormIsNotAccepted();
    void savedPasswordFillsForm();
    void savedVectorIsTheSameForEveryEntry();
    void savedPasswordKeyAsWritten();
    void unreadableSavedPassword_data();
    void unreadableSavedPassword();
    void typedKnownUserFillsPassword_data();
    void typedKnownUserFillsPassword();
    void formsOpenOneAfterTheOther();
    void realmIsPlainText();

private:
    // Asks and waits for the answer.
    LoginResult ask(const LoginRequest& request);

    TemporarySettings m_Settings;
    // onDialog queues a handler that receives each shown dialog and returns its result code.
    // dialogs() lists the object names of the dialogs that were shown.
    ScriptedPrompter m_Prompter;
    // This serves as the context object for every loginPrompt::ask call in these tests.
    QObject m_Context;
};

// The credential store is a singleton, so answers left over from one test would let
// knownAnswerNeedsNoForm-style shortcuts happen in the next. Saved passwords and queued dialog
// handlers are reset here for the same reason.
void TestHttpLogin::init()
{
    HttpCredentialStore::instance().clear();
    AppSettings::instance()->removeTree(QStringLiteral("/hostPassword"));
    m_Prompter.clear();
}

// Starts the prompt and processes events for up to 10 s until the callback fires. If it never
// does, there is only a warning, and a default LoginResult is returned, so the test fails on its
// checks rather than hanging.
LoginResult TestHttpLogin::ask(const LoginRequest& request)
{
    LoginResult result;
    bool answered = false;
    // The callback writes into result and answered by reference, and qWaitFor polls answered.
    loginPrompt::ask(request, &m_Context, [&](const LoginResult& login) {
        result = login;
        answered = true;
    });
    if (!QTest::qWaitFor([&answered] { return answered; }, 10000))
        qWarning("the login was not answered");
    return result;
}

void TestHttpLogin::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    // Empty text has to give empty Base64, not an error or padding.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("user and password") << QStringLiteral("Aladdin:open sesame")
                                       << QStringLiteral("QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // The expected value is 12 characters with one '=', which is 8 bytes: one byte for each of the
    // 8 characters. UTF-8 would give 11 bytes and 16 Base64 characters.
    QTest::newRow("Latin-1") << QStringLiteral("j\u00fcrg:\u00e9t\u00e9") << QStringLiteral("avxyZzrpdOk=");
    // Longer than 48 bytes: still one token, no line breaks.
    QTest::newRow("long")
        << QStringLiteral("a-rather-long-user-name:and-an-even-longer-password-1234567890")
        << QString::fromLatin1(
               QByteArrayLiteral("a-rather-long-user-name:and-an-even-longer-password-1234567890").toBase64());
}

void TestHttpLogin::base64()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(HttpCredentialStore::base64(text), encoded);
    QVERIFY(!HttpCredentialStore::base64(text).contains(QLatin1Char('\n')));
    // "Basic " plus the encoding is checked only for non-empty text. The empty case is left open.
    if (!text.isEmpty())
        QCOMPARE(HttpCredentialStore::basicCredentials(text), QStringLiteral("Basic ") + encoded);
}

// The answer is kept as "user:password". userOf splits at the first colon and passwordOf keeps
// everything after it, colons included.
void TestHttpLogin::passwordWithColonSurvives()
{
    HttpCredentialStore& store = HttpCredentialStore::instance();
    store.remember({host, port, true}, QStringLiteral("anna"), QStringLiteral("pa:ss:word"));
    const QString answer = store.lookup({host, port, true}, QStringLiteral("anna"));
    QCOMPARE(answer, QStringLiteral("anna:pa:ss:word"));
    QCOMPARE(HttpCredentialStore::userOf(answer), QStringLiteral("anna"));
    QCOMPARE(HttpCredentialStore::passwordOf(answer), QStringLiteral("pa:ss:word"));
}

// A lookup with no user returns the most recently remembered answer for the origin. A named user
// still gets their own older entry, and another port gets nothing.
void TestHttpLogin::lookupWithoutUserFindsLastAnswer()
{
    HttpCredentialStore& store = HttpCredentialStore::instance();
    store.remember({host, port, true}, QStringLiteral("anna"), QStringLiteral("one"));
    store.remember({host, port, true}, QStringLiteral("bert"), QStringLiteral("two"));
    QCOMPARE(store.lookup({host, port, true}, QString()), QStringLiteral("bert:two"));
    QCOMPARE(store.lookup({host, port, true}, QStringLiteral("anna")), QStringLiteral("anna:one"));
    QVERIFY(store.lookup({host, port + 1, true}, QStringLiteral("anna")).isEmpty());
}

void TestHttpLogin::formLayout()
{
    LoginTemplate dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("LoginTemplate"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("LoginTemplate"));
    QCOMPARE(dialog.size(), QSize(298, 175));
    QCOMPARE(dialog.layout()->objectName(), QStringLiteral("LoginTemplateLayout"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblUser"))->text(), QStringLiteral("User name:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblPassword"))->text(), QStringLiteral("Password:"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblTitle")));
    // Walks the focus chain from the user field and collects the first four widgets that take Tab
    // focus, which skips the labels. The chain is circular, so the loop always ends, repeating
    // widgets if fewer than four exist.
    QWidgetList order;
    for (QWidget* widget = dialog.userField(); order.size() < 4; widget = widget->nextInFocusChain())
        if (widget->focusPolicy() & Qt::TabFocus)
            order.append(widget);
    QCOMPARE(order, (QWidgetList{dialog.userField(), dialog.passwordField(),
                                 dialog.findChild<QPushButton*>(QStringLiteral("btnOk")),
                                 dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))}));
}

// With a remembered answer and no retry, the prompt answers from the store without showing any
// form.
void TestHttpLogin::knownAnswerNeedsNoForm()
{
    HttpCredentialStore::instance().remember({host, port, true}, QStringLiteral("anna"), QStringLiteral("secret"));
    const LoginResult login = ask(loginFor(QString()));
    QVERIFY(login.accepted);
    QCOMPARE(login.user, QStringLiteral("anna"));
    QCOMPARE(login.password, QStringLiteral("secret"));
    QVERIFY(m_Prompter.dialogs().isEmpty());
}

// A retry shows the form even though an answer is known. The form is pre-filled with that answer
// and the focus is put on the password.
void TestHttpLogin::retryShowsFormWithKnownAnswer()
{
    HttpCredentialStore::instance().remember({host, port, true}, QStringLiteral("anna"), QStringLiteral("secret"));
    QString shownUser;
    QString shownPassword;
    QString caption;
    QString realm;
    bool passwordHasFocus = false;
    m_Prompter.onDialog([&](QDialog* dialog) {
        shownUser = loginForm(dialog)->userField()->text();
        shownPassword = loginForm(dialog)->passwordField()->text();
        caption = dialog->windowTitle();
        realm = loginForm(dialog)->titleLabel()->text();
        passwordHasFocus = dialog->focusWidget() == loginForm(dialog)->passwordField();
        return int(QDialog::Accepted);
    });
    const LoginResult login = ask(loginFor(QStringLiteral("anna"), true));
    QCOMPARE(m_Prompter.dialogs(), QStringList{QStringLiteral("LoginTemplate")});
    QCOMPARE(shownUser, QStringLiteral("anna"));
    QCOMPARE(shownPassword, QStringLiteral("secret"));
    QCOMPARE(caption, QStringLiteral("Connect to pyx.example"));
    QCOMPARE(realm, QStringLiteral("Orders"));
    QVERIFY(passwordHasFocus);
    QVERIFY(login.accepted);
}

// An accepted form is stored for its origin, and a password that contains a colon keeps it.
void TestHttpLogin::formAnswerIsRemembered()
{
    m_Prompter.onDialog([](QDialog* dialog) {
        loginForm(dialog)->userField()->setText(QStringLiteral("bert"));
        loginForm(dialog)->passwordField()->setText(QStringLiteral("b:pw"));
        return int(QDialog::Accepted);
    });
    const LoginResult login = ask(loginFor(QString()));
    QVERIFY(login.accepted);
    QCOMPARE(login.user, QStringLiteral("bert"));
    QCOMPARE(login.password, QStringLiteral("b:pw"));
    QCOMPARE(HttpCredentialStore::instance().lookup({host, port, true}, QStringLiteral("bert")),
             QStringLiteral("bert:b:pw"));
}

// Even though the fields were filled in, a rejected form is not accepted and leaves nothing
// stored.
void TestHttpLogin::cancelledFormIsNotAccepted()
{
    m_Prompter.onDialog([](QDialog* dialog) {
        loginForm(dialog)->userField()->setText(QStringLiteral("bert"));
        loginForm(dialog)->passwordField()->setText(QStringLiteral("pw"));
        return int(QDialog::Rejected);
    });
    QVERIFY(!ask(loginFor(QString())).accepted);
    QVERIFY(HttpCredentialStore::instance().lookup({host, port, true}, QStringLiteral("bert")).isEmpty());
}

void TestHttpLogin::savedPasswordFillsForm()
{
    // The test skips when the openssl program cannot be found, since savedValue needs it.
    if (const QString missing = missingProgram(QStringLiteral("openssl"), QStringLiteral("openssl"));
        !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    const QString value = savedValue(QStringLiteral("carla"), QStringLiteral("carla:s3cret:x"), &error);
    QVERIFY2(!value.isEmpty(), qPrintable(error));
    save(QStringLiteral("carla"), value);
    // Decoding gives back the full "user:password" text that was encrypted.
    QCOMPARE(HttpCredentialStore::savedPassword(host, port, QStringLiteral("carla")), QStringLiteral("carla:s3cret:x"));
    QString shownPassword;
    m_Prompter.onDialog([&](QDialog* dialog) {
        shownPassword = loginForm(dialog)->passwordField()->text();
        return int(QDialog::Rejected);
    });
    ask(loginFor(QStringLiteral("carla")));
    // The form shows only what follows the first colon, "s3cret:x".
    QCOMPARE(shownPassword, QStringLiteral("s3cret:x"));
    // Read, never written back.
    QCOMPARE(AppSettings::instance()->readEntry(QStringLiteral("/hostPassword/%1:%2:carla").arg(host).arg(port)),
             value);
}

// Its 8 characters encode only the first 6 bytes of the fixed text: the
// format hides nothing, and stored values rely on it as it is.
void TestHttpLogin::savedVectorIsTheSameForEveryEntry()
{
    const QByteArray vector = savedPassword::cipherIv(QStringLiteral("anna"), QStringLiteral("a.example"));
    QCOMPARE(vector, QByteArray("S2VzdHJl"));
    // A different user and a longer host still give the same 8 bytes, and so do empty strings.
    QCOMPARE(savedPassword::cipherIv(QStringLiteral("bert"), QStringLiteral("pyx.other.example")), vector);
    QCOMPARE(savedPassword::cipherIv(QString(), QString()), vector);
}

// "%1" and "%2" inside the host or the user must appear verbatim in the key, so nothing may
// substitute into the text built so far.
void TestHttpLogin::savedPasswordKeyAsWritten()
{
    // A host with a zone (an IPv6 link-local address) and a user name keep their percent signs.
    QCOMPARE(savedPassword::key(QStringLiteral("fe80::1%2"), port, QStringLiteral("an%1na")),
             QStringLiteral("/hostPassword/fe80::1%2:8443:an%1na"));
}

// Each row must be refused. Signs and spaces are included because a lenient number parser could
// accept them. The "too long" row is still of even length and made of hexadecimal digits, so only
// its length rules it out.
void TestHttpLogin::unreadableSavedPassword_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("odd length") << QStringLiteral("a1b2c");
    QTest::newRow("not hexadecimal") << QStringLiteral("a1g2");
    QTest::newRow("signs") << QStringLiteral("+1-2");
    QTest::newRow("spaces") << QStringLiteral(" 1 2");
    QTest::newRow("too long") << QString(savedPassword::maximumHexLength + 2, QLatin1Char('a'));
}

void TestHttpLogin::unreadableSavedPassword()
{
    QFETCH(QString, value);
    save(QStringLiteral("dora"), value);
    QVERIFY(HttpCredentialStore::savedPassword(host, port, QStringLiteral("dora")).isEmpty());
    // It starts as "unset", so if no form appeared the comparison with an empty string fails.
    QString shownPassword = QStringLiteral("unset");
    m_Prompter.onDialog([&](QDialog* dialog) {
        shownPassword = loginForm(dialog)->passwordField()->text();
        return int(QDialog::Rejected);
    });
    ask(loginFor(QStringLiteral("dora")));
    QCOMPARE(shownPassword, QString());
}

// A filled password is expected only when the user name was typed by keys. setText followed by
// setModified(false) must leave the password empty.
void TestHttpLogin::typedKnownUserFillsPassword_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("typed and left") << true << QStringLiteral("secret");
    QTest::newRow("left unchanged") << false << QString();
}

void TestHttpLogin::typedKnownUserFillsPassword()
{
    QFETCH(bool, typed);
    QFETCH(QString, expected);
    // Both answers are stored at port + 1. "zoe" is remembered last, so under a retry she
    // pre-fills the form, and typing "anna" must switch to anna's "secret".
    HttpCredentialStore::instance().remember({host, port + 1, true}, QStringLiteral("anna"), QStringLiteral("secret"));
    // Asked again: the last answer ("zoe") pre-fills the form.
    LoginRequest request = loginFor(QString(), true);
    // The request has to match the origin the answers were stored under.
    request.origin.port = port + 1;
    HttpCredentialStore::instance().remember({host, port + 1, true}, QStringLiteral("zoe"), QStringLiteral("other"));
    QString filled;
    m_Prompter.onDialog([&](QDialog* dialog) {
        // Key input and focus changes need an active window. If it never becomes active, the
        // handler rejects without reading anything.
        dialog->show();
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            return int(QDialog::Rejected);
        QLineEdit* user = loginForm(dialog)->userField();
        user->setFocus();
        // Clearing the password first means any text present after the Tab comes from filling, not
        // from zoe's pre-fill.
        loginForm(dialog)->passwordField()->clear();
        if (typed) {
            user->clear();
            QTest::keyClicks(user, QStringLiteral("anna"));
        } else {
            user->setText(QStringLiteral("anna"));
            user->setModified(false);
        }
        // Tab moves the focus off the user field, which is the moment the fill is checked.
        QTest::keyClick(user, Qt::Key_Tab);
        filled = loginForm(dialog)->passwordField()->text();
        return int(QDialog::Rejected);
    });
    ask(request);
    QCOMPARE(m_Prompter.dialogs(), QStringList{QStringLiteral("LoginTemplate")});
    QCOMPARE(filled, expected);
}

// Two handlers are queued, one for each form. Each records how many forms are open at once and in
// which order the handlers ran.
void TestHttpLogin::formsOpenOneAfterTheOther()
{
    QStringList order;
    int open = 0;
    int mostOpen = 0;
    for (int i = 0; i < 2; ++i) {
        m_Prompter.onDialog([&, i](QDialog*) {
            ++open;
            mostOpen = qMax(mostOpen, open);
            order.append(QString::number(i));
            // Events run meanwhile, as in a modal loop: the other form must not open here.
            QTest::qWait(50);
            --open;
            return int(QDialog::Rejected);
        });
    }
    int answers = 0;
    loginPrompt::ask(loginFor(QStringLiteral("x")), &m_Context, [&](const LoginResult&) { ++answers; });
    loginPrompt::ask(loginFor(QStringLiteral("y")), &m_Context, [&](const LoginResult&) { ++answers; });
    // Neither ask answers synchronously. The forms appear later from the event loop, which
    // QTRY_COMPARE keeps running until both callbacks arrive.
    QCOMPARE(answers, 0);
    QTRY_COMPARE(answers, 2);
    // A peak of 1 means the second form waited until the first had closed.
    QCOMPARE(mostOpen, 1);
    QCOMPARE(order, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
}

// The realm carries markup. The title label must use PlainText so that the markup shows as literal
// text. The format starts as RichText, so a form that never appeared also fails.
void TestHttpLogin::realmIsPlainText()
{
    LoginRequest request = loginFor(QString());
    request.realm = QStringLiteral("<img src=\"x\"><b>bold</b>");
    Qt::TextFormat format = Qt::RichText;
    m_Prompter.onDialog([&](QDialog* dialog) {
        format = loginForm(dialog)->titleLabel()->textFormat();
        return int(QDialog::Rejected);
    });
    ask(request);
    QCOMPARE(format, Qt::PlainText);
}

// QTEST_MAIN supplies main, which creates the application object the widgets need and runs the
// slots.
QTEST_MAIN(TestHttpLogin)
#include "tst_httplogin.moc"
