#pragma once
// The user names and passwords given to HTTP servers and proxies during
// this process, by origin and user name. Nothing of it is ever stored.

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// Whom an answer was given to: a server or a proxy, by host and port, and
// whether the link to it is encrypted. An answer given over TLS is never
// offered on a plain link, where anyone on the way would read it.
struct HttpOrigin
{
    QString host;
    int port = 0;
    bool secure = false;
};

class HttpCredentialStore : public QObject
{
    Q_OBJECT
public:
    static HttpCredentialStore& instance();

    // "user:password", or empty when nothing was given for them.
    QString lookup(const HttpOrigin& origin, const QString& user) const;
    // Kept under the user name and, for a later lookup without one, under
    // the origin alone.
    void remember(const HttpOrigin& origin, const QString& user, const QString& password);
    // Forgets every answer (a test starts afresh).
    void clear() { m_Answers.clear(); }

    // A password saved by another tool in the settings store ("user:password").
    static QString savedPassword(const QString& host, int port, const QString& user);
    // The parts of a "user:password" answer: the password is everything
    // after the first colon.
    static QString userOf(const QString& answer);
    static QString passwordOf(const QString& answer);
    // Standard Base64 of the text's Latin-1 bytes, on one line.
    static QString base64(const QString& text);
    // The value of an "authorization" or "proxy-authorization" header for an answer.
    static QString basicCredentials(const QString& answer);

    // While watched, leaving the user field after typing a known name fills
    // the password field.
    void watch(QLineEdit* userField, const HttpOrigin& origin, QLineEdit* passwordField);
    void unwatch(QLineEdit* userField);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watch
    {
        HttpOrigin origin;
        QPointer<QLineEdit> password;
    };

    static QString answerKey(const HttpOrigin& origin, const QString& user);
    void fillPassword(QLineEdit* userField, const Watch& watch);

    QHash<QLineEdit*, Watch> m_Watched;
    QMap<QString, QString> m_Answers;
};
