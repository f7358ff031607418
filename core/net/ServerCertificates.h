#pragma once
// Server certificates that could not be verified and that the user chose to
// trust for this process, each for the host it was shown for; and the text
// of the box that asks.

#include <QList>
#include <QString>

class QSslCertificate;
class QSslError;

namespace serverCertificates {
bool isAccepted(const QString& host, const QSslCertificate& certificate);
void accept(const QString& host, const QSslCertificate& certificate);
// Forgets every acceptance (a test starts afresh).
void clear();
// The box's rich text; every text of the certificate and of the reasons is escaped.
QString promptText(const QString& host, const QList<QSslError>& errors, const QSslCertificate& certificate);
} // namespace serverCertificates
