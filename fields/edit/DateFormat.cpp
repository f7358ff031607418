/*
 * Turns dates to and from texts in the 4GL notation. The constructor stores the field format, the
 * dbDate code (with a default when it is empty), the century rule and today's date. displayFormat
 * and dbDateFormat derive format strings from these, and computeFormat finds where year, month and
 * day sit in one of them. read takes digits from those positions, and parseText tries a fixed list
 * of variants until one gives a valid date. expandYear completes two-digit years against today's
 * year, and format turns the notation into Qt's before printing.
 */
#include "fields/edit/DateFormat.h"

namespace {
// The application's code when it sends none.
const QString defaultDbDate = QStringLiteral("MDY4/");

// The digits at position in text, exactly width of them, or -1.
int numberAt(const QString& text, qsizetype position, int width)
{
    // A position of -1 from a failed search, or a number that would run past the end, fails the
    // read instead of indexing out of range.
    if (position < 0 || position + width > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = position; i < position + width; ++i) {
        const QChar character = text.at(i);
        // Only ASCII digits count, so a space, sign or other digit script rejects the number: "1 "
        // at width 2 gives -1.
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return -1;
        value = value * 10 + character.digitValue();
    }
    return value;
}

bool onlyDigits(const QString& text)
{
    // An empty text is not counted as all digits, so parseText sends it through the formatted
    // tries.
    if (text.isEmpty())
        return false;
    for (const QChar character : text)
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

DateFormat::DateFormat(const QString& fieldFormat, const QString& dbDate, const QString& century, bool dateTime,
                       const QDate& today)
    : m_FieldFormat(fieldFormat)
    , m_DbDate(dbDate.isEmpty() ? defaultDbDate : dbDate)
    , m_Century(century)
    , m_DateTime(dateTime)
    , m_Today(today)
{}

QString DateFormat::displayFormat() const
{
    if (m_DateTime)
        return QStringLiteral("yyyy-mm-dd");
    if (!m_FieldFormat.isEmpty())
        return m_FieldFormat;
    // With no format of its own and outside datetime mode, the field shows the dbDate format with
    // separators and two-digit day and month.
    return dbDateFormat(true, 1);
}

QString DateFormat::dbDateFormat(bool withSeparator, int digits) const
{
    // The code is read only as far as it goes: a short or damaged one gives a shorter format.
    const QChar separator = m_DbDate.size() > 4 ? m_DbDate.at(4) : QLatin1Char('0');
    // A fifth character of '0' means no separator. "MDY4/" separates with '/', while "MDY40"
    // writes none.
    const bool separate = withSeparator && separator != QLatin1Char('0');
    // Only the first four code characters give the order and the year width.
    const qsizetype last = qMin<qsizetype>(3, m_DbDate.size() - 1);
    QString format;
    for (qsizetype i = 0; i <= last; ++i) {
        const QChar code = m_DbDate.at(i);
        if (code == QLatin1Char('D')) {
            format += digits == 1 || digits == 2 ? QStringLiteral("dd") : QStringLiteral("d");
        } else if (code == QLatin1Char('M')) {
            format += digits == 1 || digits == 3 ? QStringLiteral("mm") : QStringLiteral("m");
        } else if (code == QLatin1Char('Y')) {
            // A year without a sensible digit count is written in full.
            const int count = i + 1 < m_DbDate.size() ? m_DbDate.at(i + 1).digitValue() : -1;
            format += QString(count >= 1 && count <= 4 ? count : 4, QLatin1Char('y'));
            // For "MDY4/", the Y at index 2 reads '4' from index 3, writes "yyyy" and skips index
            // 3, so the whole trace gives "mm/dd/yyyy".
            if (count >= 0)
                ++i;
        } else {
            // Unknown code characters add neither a part nor a separator.
            continue;
        }
        // A separator follows only parts that end before index 3, so none trails the last part.
        if (i < 3 && separate)
            format += separator;
    }
    return format;
}

DateFormat::Computed DateFormat::computeFormat(bool longYear, int kind, int digits) const
{
    Computed computed;
    // Kinds 1 and 2 take the dbDate format with and without separators. Any other kind, such as 0
    // or 3, takes the display format.
    QString format = kind == 1 || kind == 2 ? dbDateFormat(kind == 1, digits) : displayFormat();
    const QString upper = format.toUpper();
    // Widening only when no four-letter year exists keeps "yyyy" from growing to "yyyyyyyy".
    // Narrowing turns "dd.mm.yyyy" into "dd.mm.yy".
    if (longYear) {
        if (!upper.contains(QLatin1String("YYYY"))) {
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
            format.replace(QLatin1String("YY"), QLatin1String("YYYY"));
        }
    } else {
        format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        format.replace(QLatin1String("YYYY"), QLatin1String("YY"));
    }
    const QString shape = format.toUpper();
    computed.format = format;
    computed.longYear = shape.contains(QLatin1String("YYYY"));
    computed.yearPos = shape.indexOf(QLatin1Char('Y'));
    // Positions are searched in the upper-cased copy, so either letter case counts. A part missing
    // from the format keeps position -1, which then fails in numberAt.
    computed.monthPos = shape.indexOf(digits == 1 || digits == 3 ? QStringLiteral("MM") : QStringLiteral("M"));
    computed.dayPos = shape.indexOf(digits == 1 || digits == 2 ? QStringLiteral("DD") : QStringLiteral("D"));
    return computed;
}

QDate DateFormat::read(const QString& text, bool longYear, int kind, int digits) const
{
    const Computed computed = computeFormat(longYear, kind, digits);
    // Digits are read at fixed offsets, so the text must match the layout character for character.
    // With "mm/dd/yyyy", "03/07/2024" gives month 3, day 7 and year 2024, but "3/7/2024" fails
    // because the month's second character is '/'.
    int year = numberAt(text, computed.yearPos, computed.longYear ? 4 : 2);
    const int month = numberAt(text, computed.monthPos, digits == 1 || digits == 3 ? 2 : 1);
    const int day = numberAt(text, computed.dayPos, digits == 1 || digits == 2 ? 2 : 1);
    if (year < 0 || month < 0 || day < 0)
        return {};
    if (!computed.longYear)
        year = expandYear(year, month, day);
    // An impossible month or day gives an invalid QDate, which parseText treats as a failed try.
    return QDate(year, month, day);
}

QDate DateFormat::parseText(const QString& text) const
{
    struct Try
    {
        bool longYear;
        int kind;
        int digits;
    };
    QList<Try> tries;
    // Datetime fields accept only the year-first display form. A text of only digits is read
    // against the dbDate format without separators, four-digit year first. Any other text tries
    // the display format first, then the separated dbDate format with each pairing of one- and
    // two-digit day and month, long years before short.
    if (m_DateTime)
        tries = {{true, 3, 1}};
    else if (onlyDigits(text))
        tries = {{true, 2, 1}, {false, 2, 1}};
    else
        tries = {{true, 0, 1}, {false, 0, 1}, {true, 1, 1},  {true, 1, 2}, {true, 1, 3},
                 {true, 1, 4}, {false, 1, 1}, {false, 1, 2}, {false, 1, 3}};
    for (const Try& attempt : tries) {
        const QDate date = read(text, attempt.longYear, attempt.kind, attempt.digits);
        if (date.isValid())
            return date;
    }
    // When no try gives a valid date the result is today, so an empty or unreadable text reads as
    // today.
    return m_Today;
}

int DateFormat::expandYear(int yy, int month, int day) const
{
    // base puts the two digits into the current century. With today in 2024 (e is 24): rule "C"
    // makes 74 into 2074 and 75 into 1975, "F" makes 23 into 2123 and 30 into 2030, "P" makes 30
    // into 1930 and 20 into 2020, and any other rule gives 20yy.
    const int current = m_Today.year();
    const int base = current - current % 100 + yy;
    const int e = current % 100;
    if (m_Century == QLatin1String("C")) {
        if (e >= 50)
            return yy > e - 50 ? base : base + 100;
        return yy <= e + 50 ? base : base - 100;
    }
    if (m_Century == QLatin1String("F")) {
        const int year = yy < e ? base + 100 : base;
        // If the chosen year makes the date invalid, as 29 February in a common year does, the
        // year moves one further: forward for "F", back for "P".
        return QDate(year, month, day).isValid() ? year : year + 1;
    }
    if (m_Century == QLatin1String("P")) {
        const int year = yy > e ? base - 100 : base;
        return QDate(year, month, day).isValid() ? year : year - 1;
    }
    return base;
}

QString DateFormat::format(const QDate& date, const QString& format)
{
    // Qt reads "mm" as minutes and knows only lower-case days and years.
    QString qtFormat;
    // 'm' and 'M' both become Qt's month letter 'M', and 'D' and 'Y' are lowered, so "DD.MM.YYYY"
    // becomes "dd.MM.yyyy".
    for (const QChar character : format) {
        if (character == QLatin1Char('m') || character == QLatin1Char('M'))
            qtFormat += QLatin1Char('M');
        else if (character == QLatin1Char('D') || character == QLatin1Char('Y'))
            qtFormat += character.toLower();
        else
            qtFormat += character;
    }
    return date.toString(qtFormat);
}
