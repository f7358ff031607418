#include "core/net/ServerCertificates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslError>

namespace {
struct Acceptance
{
    QString host;
    QByteArray digest;
};

QList<Acceptance>& accepted()
{
    static QList<Acceptance> list;
    return list;
}

QByteArray digestOf(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256);
}

// A later entry of the same field counts, as in a subject written out.
QString field(const QSslCertificate& certificate, QSslCertificate::SubjectInfo info)
{
    const QStringList values = certificate.subjectInfo(info);
    return values.isEmpty() ? QString() : values.last().toHtmlEscaped();
}

QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODate).toHtmlEscaped();
}

QString reasonText(const QList<QSslError>& errors)
{
    QStringList reasons;
    for (const QSslError& error : errors)
        reasons.append(error.errorString().toHtmlEscaped());
    return reasons.join(QLatin1String(", "));
}

QString table(const QSslCertificate& certificate)
{
    const QString row = QStringLiteral("</td></tr><tr><td>%1</td><td>");
    return QStringLiteral("<table width=\"100%%\" bgcolor=#ffffff><tr><td>Organization</td><td>")
           + field(certificate, QSslCertificate::Organization) + row.arg(QLatin1String("Unit"))
           + field(certificate, QSslCertificate::OrganizationalUnitName) + row.arg(QLatin1String("Common Name"))
           + field(certificate, QSslCertificate::CommonName) + row.arg(QLatin1String("Email"))
           + field(certificate, QSslCertificate::EmailAddress) + row.arg(QLatin1String("Country"))
           + field(certificate, QSslCertificate::CountryName) + row.arg(QLatin1String("State"))
           + field(certificate, QSslCertificate::StateOrProvinceName) + row.arg(QLatin1String("Location"))
           + field(certificate, QSslCertificate::LocalityName) + row.arg(QLatin1String("Not valid before"))
           + dateText(certificate.effectiveDate()) + row.arg(QLatin1String("Not valid after"))
           + dateText(certificate.expiryDate()) + QLatin1String("</td></tr></table>");
}
} // namespace

namespace serverCertificates {

bool isAccepted(const QString& host, const QSslCertificate& certificate)
{
    const QByteArray digest = digestOf(certificate);
    for (const Acceptance& acceptance : accepted())
        if (acceptance.host == host && acceptance.digest == digest)
            return true;
    return false;
}

void accept(const QString& host, const QSslCertificate& certificate)
{
    if (!isAccepted(host, certificate))
        accepted().append({host, digestOf(certificate)});
}

void clear()
{
    accepted().clear();
}

QString promptText(const QString& host, const QList<QSslError>& errors, const QSslCertificate& certificate)
{
    return QLatin1String("<p>") + QCoreApplication::translate("FHttp", "Could not confirm the identity of the host ")
           + QLatin1Char('"') + host.toHtmlEscaped() + QLatin1String("\": ") + reasonText(errors)
           + QLatin1String("</p>") + table(certificate)
           + QCoreApplication::translate("FHttp", "<p><center>Continue connecting to this server?</center></p>");
}

} // namespace serverCertificates
