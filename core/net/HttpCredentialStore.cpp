/*
 * Keeps the user names and passwords given during this process in memory and turns them into Basic
 * header values. Each answer is stored as "user:password" under a key built from the secure flag,
 * host, port and user name. remember stores every answer twice, under its user and under an empty
 * user, so a lookup without a name finds the latest answer for that origin. watch installs the
 * store as an event filter on a login form's user field. When that field loses focus after an
 * edit, fillPassword fills the password field from a remembered or saved answer.
 */
#include "core/net/HttpCredentialStore.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

#include "core/net/SavedPassword.h"
#include "core/protocol/Names.h"

HttpCredentialStore& HttpCredentialStore::instance()
{
    // A function-local static, so every caller shares one store, built on the first call.
    static HttpCredentialStore store;
    return store;
}

QString HttpCredentialStore::answerKey(const HttpOrigin& origin, const QString& user)
{
    // The secure flag picks the scheme word, so an answer given over TLS sits under a different
    // key than one for the same host and port on a plain link.
    return (origin.secure ? httpWords::https : httpWords::http) + QLatin1String("://") + origin.host + QLatin1Char(':')
           + QString::number(origin.port) + QLatin1Char(':') + user;
}

QString HttpCredentialStore::lookup(const HttpOrigin& origin, const QString& user) const
{
    // A missing key gives an empty QString, which callers read as "no answer".
    return m_Answers.value(answerKey(origin, user));
}

void HttpCredentialStore::remember(const HttpOrigin& origin, const QString& user, const QString& password)
{
    const QString answer = user + QLatin1Char(':') + password;
    m_Answers.insert(answerKey(origin, user), answer);
    // This overwrites any earlier entry, so the origin-only key always holds the most recent
    // answer for that origin.
    m_Answers.insert(answerKey(origin, QString()), answer);
}

QString HttpCredentialStore::userOf(const QString& answer)
{
    // The text before the first colon: "bob:p:w" gives "bob"; an answer without a colon gives the
    // whole answer.
    return answer.section(QLatin1Char(':'), 0, 0);
}

QString HttpCredentialStore::passwordOf(const QString& answer)
{
    // Field 1 to the end, so "bob:p:w" gives "p:w"; without a colon the password is empty.
    return answer.section(QLatin1Char(':'), 1);
}

QString HttpCredentialStore::savedPassword(const QString& host, int port, const QString& user)
{
    return savedPassword::read(host, port, user);
}

QString HttpCredentialStore::base64(const QString& text)
{
    return QString::fromLatin1(text.toLatin1().toBase64());
}

QString HttpCredentialStore::basicCredentials(const QString& answer)
{
    // The whole "user:password" answer is encoded, behind the httpWords::basic prefix.
    return httpWords::basic + base64(answer);
}

void HttpCredentialStore::watch(QLineEdit* userField, const HttpOrigin& origin, QLineEdit* passwordField)
{
    m_Watched.insert(userField, {origin, passwordField});
    userField->installEventFilter(this);
}

void HttpCredentialStore::unwatch(QLineEdit* userField)
{
    // The filter is removed only from a field that watch registered.
    if (m_Watched.remove(userField))
        userField->removeEventFilter(this);
}

bool HttpCredentialStore::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Fields reach this filter only through watch, which takes QLineEdits, and the m_Watched
        // lookup below confirms the field is one of them.
        auto* userField = static_cast<QLineEdit*>(watched);
        if (const auto found = m_Watched.constFind(userField); found != m_Watched.cend())
            fillPassword(userField, *found);
    }
    // The event always goes on; filling the password never swallows the focus change.
    return QObject::eventFilter(watched, event);
}

void HttpCredentialStore::fillPassword(QLineEdit* userField, const Watch& watch)
{
    const QString user = userField->text();
    // Needs a typed name, an edit since the last check, a password field that still exists (the
    // QPointer turns null on deletion), and the form's window still active, so switching to
    // another window fills nothing.
    if (!user.isEmpty() && userField->isModified() && watch.password
        && QApplication::activeWindow() == userField->window()) {
        QString answer = lookup(watch.origin, user);
        // Falls back to a password saved by another tool, which uses the same "user:password"
        // shape.
        if (answer.isEmpty())
            answer = savedPassword(watch.origin.host, watch.origin.port, user);
        if (!answer.isEmpty())
            watch.password->setText(passwordOf(answer));
    }
    // Clearing the flag means the next focus-out fills again only after a new edit.
    userField->setModified(false);
}
