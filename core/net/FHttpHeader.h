#pragma once
// HTTP headers as the client writes and reads them: names in lower case, so
// that lookups ignore case and a request's entries go out in name order.

#include <QMap>
#include <QString>
#include <QStringList>

class QUrl;

class FHttpHeader
{
public:
    virtual ~FHttpHeader();

    bool isValid() const { return m_Valid; }
    int majorVersion() const { return m_Major; }
    int minorVersion() const { return m_Minor; }
    bool hasKey(const QString& key) const;
    // Empty when absent.
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    void removeValue(const QString& key);
    QStringList keys() const;

    bool hasContentLength() const;
    // The unsigned decimal of "content-length"; *ok is false when it is not one.
    qulonglong contentLength(bool* ok = nullptr) const;
    void setContentLength(qulonglong length);
    void setContentType(const QString& type);

    // The first line, the entries and the empty line that ends them.
    virtual QString toString() const;

protected:
    FHttpHeader() = default;
    // Reads a header text; false (and the header invalid) when any line fails.
    bool parse(const QString& text);
    void setValid(bool valid) { m_Valid = valid; }
    virtual QString firstLine() const = 0;
    virtual bool parseFirstLine(const QString& line) = 0;
    // "HTTP/" followed by a digit, ".", a digit at the start of the text.
    bool readVersion(const QString& text);
    void setVersion(int major, int minor);

private:
    bool parseEntry(const QString& line);

    QMap<QString, QString> m_Values;
    bool m_Valid = true;
    int m_Major = 1;
    int m_Minor = 1;
};

class FHttpRequestHeader : public FHttpHeader
{
public:
    // Empty and invalid until a request line is set.
    FHttpRequestHeader();
    explicit FHttpRequestHeader(const QString& text);

    // The path of a URL as a request names it: encoded, "/" when empty, with
    // "?" and the query when it has one.
    static QString pathOf(const QUrl& url);

    // url is the whole target, which decides proxying; it is not written.
    void setRequest(const QString& method, const QString& path, const QString& url, int major = 1, int minor = 1);
    QString method() const { return m_Method; }
    QString path() const { return m_Path; }
    QString url() const { return m_Url; }

protected:
    QString firstLine() const override;
    bool parseFirstLine(const QString& line) override;

private:
    QString m_Method;
    QString m_Path;
    QString m_Url;
};

class FHttpResponseHeader : public FHttpHeader
{
public:
    FHttpResponseHeader() = default;
    explicit FHttpResponseHeader(const QString& text);

    int statusCode() const { return m_Status; }
    // Null when the status line has none.
    QString reasonPhrase() const { return m_Reason; }

protected:
    QString firstLine() const override;
    bool parseFirstLine(const QString& line) override;

private:
    int m_Status = 0;
    QString m_Reason;
};
