#pragma once
// Date formats in the 4GL notation ("dd" or "d" day, "mm" or "m" month,
// "yyyy" or "yy" year, other characters copied): the field's format, the
// formats the application's "dbDate" code allows, reading a typed text back
// into a date by trying them in turn, and completing two-digit years.

#include <QDate>
#include <QString>

class DateFormat
{
public:
    // fieldFormat: the field's own format ("" for the one "dbDate" gives); dbDate: the application's code
    // such as "MDY4/"; century: "C", "F", "P" or anything else for the current century.
    DateFormat(const QString& fieldFormat, const QString& dbDate, const QString& century, bool dateTime,
               const QDate& today);

    // The format the field shows its dates in.
    QString displayFormat() const;
    // The format the "dbDate" code gives; digits 1 or 2 give two-digit days, 1 or 3 two-digit months.
    QString dbDateFormat(bool withSeparator, int digits) const;
    // The date the text names, or today when no format reads it.
    QDate parseText(const QString& text) const;
    int expandYear(int yy, int month, int day) const;
    // The date as the format writes it.
    static QString format(const QDate& date, const QString& format);

private:
    struct Computed
    {
        QString format;
        bool longYear = false;
        qsizetype yearPos = -1;
        qsizetype monthPos = -1;
        qsizetype dayPos = -1;
    };
    Computed computeFormat(bool longYear, int kind, int digits) const;
    QDate read(const QString& text, bool longYear, int kind, int digits) const;

    QString m_FieldFormat;
    QString m_DbDate;
    QString m_Century;
    bool m_DateTime;
    QDate m_Today;
};
