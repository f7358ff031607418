#include "core/net/SavedPassword.h"

#include <QCryptographicHash>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include "core/settings/AppSettings.h"
#include "platform/UserName.h"

namespace {
constexpr int desBlock = 8;
// Settings that may replace the fixed parts of the key and of the
// initialisation vector. The defaults, built in and printed in the README,
// are the texts that saved values are made with: they are no secret.
const QString keyTextKey = QStringLiteral("/hostPasswordKeyText");
const QString ivTextKey = QStringLiteral("/hostPasswordIvText");
const QString defaultKeyText = QStringLiteral("KestrelHostPw");
const QString defaultIvText = QStringLiteral("KestrelSavedHostPasswordIv");
constexpr int ivPieceLength = 10;

QString setting(const QString& key, const QString& defaultValue)
{
    return AppSettings::instance()->readEntry(key, defaultValue);
}

// DES lives in OpenSSL's legacy provider, loaded into a library context of
// its own so that the TLS of the process keeps its providers as they are.
OSSL_LIB_CTX* legacyContext()
{
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* made = OSSL_LIB_CTX_new();
        if (made && !OSSL_PROVIDER_load(made, "legacy")) {
            OSSL_LIB_CTX_free(made);
            made = nullptr;
        }
        return made;
    }();
    return context;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Two hexadecimal digits per byte; empty for anything else.
QByteArray fromHex(const QString& text)
{
    if (text.size() % 2 != 0 || text.size() > savedPassword::maximumHexLength)
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text.at(i));
        const int low = hexDigit(text.at(i + 1));
        if (high < 0 || low < 0)
            return QByteArray();
        bytes.append(char(high * 16 + low));
    }
    return bytes;
}
} // namespace

namespace savedPassword {

QString key(const QString& host, int port, const QString& user)
{
    return QStringLiteral("/hostPassword/%1:%2:%3").arg(host, QString::number(port), user);
}

QByteArray cipherKey(const QString& user, const QString& host)
{
    const QString text = setting(keyTextKey, defaultKeyText) + platform::userName() + user + host;
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(desBlock);
}

// The first 8 characters of the Base64 encode only the first 6 bytes of the
// text, all from the fixed text: the vector depends on neither user nor host.
// Kept so, as stored values are made with it.
QByteArray cipherIv(const QString& user, const QString& host)
{
    const QString entry = user + host;
    const QString text = setting(ivTextKey, defaultIvText) + entry.left(ivPieceLength) + entry.right(ivPieceLength);
    return text.toUtf8().toBase64().left(desBlock);
}

QByteArray decipher(const QByteArray& cipherText, const QByteArray& key, const QByteArray& iv)
{
    OSSL_LIB_CTX* context = legacyContext();
    if (!context || key.size() != desBlock || iv.size() != desBlock)
        return QByteArray();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, "DES-OFB", nullptr);
    EVP_CIPHER_CTX* state = EVP_CIPHER_CTX_new();
    QByteArray plain(cipherText.size() + desBlock, '\0');
    int length = 0;
    int last = 0;
    const bool ok =
        cipher && state
        && EVP_DecryptInit_ex2(state, cipher, reinterpret_cast<const unsigned char*>(key.constData()),
                               reinterpret_cast<const unsigned char*>(iv.constData()), nullptr)
        && EVP_DecryptUpdate(state, reinterpret_cast<unsigned char*>(plain.data()), &length,
                             reinterpret_cast<const unsigned char*>(cipherText.constData()), int(cipherText.size()))
        && EVP_DecryptFinal_ex(state, reinterpret_cast<unsigned char*>(plain.data()) + length, &last);
    EVP_CIPHER_CTX_free(state);
    EVP_CIPHER_free(cipher);
    if (!ok)
        return QByteArray();
    plain.truncate(length + last);
    return plain;
}

QString read(const QString& host, int port, const QString& user)
{
    const QByteArray cipherText = fromHex(AppSettings::instance()->readEntry(key(host, port, user)));
    if (cipherText.isEmpty())
        return QString();
    QByteArray plain = decipher(cipherText, cipherKey(user, host), cipherIv(user, host));
    // The plaintext ends at its first zero byte, as the text it was made from.
    if (const qsizetype end = plain.indexOf('\0'); end >= 0)
        plain.truncate(end);
    return QString::fromLatin1(plain);
}

} // namespace savedPassword
