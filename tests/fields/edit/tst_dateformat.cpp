// Date formats: the formats a "dbDate" code gives (also short and damaged ones), the field's format,
// reading typed texts with the two-digit year rules, all against a fixed today.

#include <QTest>

#include "fields/edit/DateFormat.h"

// Every test builds its DateFormat with a fixed today of 1 June 2006 or, in closestCentury, 1 June
// of the row's year, so the rows that expect today and the century rules have fixed answers.
class TestDateFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dbDateFormats_data();
    void dbDateFormats();
    void displayFormat_data();
    void displayFormat();
    void parse_data();
    void parse();
    void shownText();
    void closestCentury_data();
    void closestCentury();
};

// By these rows, digits 1 keeps dd and mm, 2 shortens the month, 3 the day and 4 both. With
// separator false, or a separator character of 0, the parts join directly. A cut-short code gives
// only the parts it names, and an unreadable code gives an empty format.
void TestDateFormat::dbDateFormats_data()
{
    QTest::addColumn<QString>("dbDate");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("format");
    QTest::newRow("MDY4/") << "MDY4/" << true << 1 << "mm/dd/yyyy";
    QTest::newRow("DMY2.") << "DMY2." << true << 1 << "dd.mm.yy";
    QTest::newRow("Y4MD-") << "Y4MD-" << true << 1 << "yyyy-mm-dd";
    QTest::newRow("MDY4/ without separator") << "MDY4/" << false << 1 << "mmddyyyy";
    QTest::newRow("separator 0 is none") << "DMY40" << true << 1 << "ddmmyyyy";
    QTest::newRow("digits 2: short month") << "DMY4." << true << 2 << "dd.m.yyyy";
    QTest::newRow("digits 3: short day") << "DMY4." << true << 3 << "d.mm.yyyy";
    QTest::newRow("digits 4: both short") << "DMY4." << true << 4 << "d.m.yyyy";
    QTest::newRow("short code DM") << "DM" << true << 1 << "ddmm";
    // A code that ends at Y, with no digit after it, still expects a four-digit year.
    QTest::newRow("code ends at Y") << "DMY" << true << 1 << "ddmmyyyy";
    // After a Y with no digit, the following "/" is not used as the separator, so the parts join
    // as yyyymmdd.
    QTest::newRow("Y without digit") << "YMD/" << true << 1 << "yyyymmdd";
    QTest::newRow("one letter") << "D" << true << 1 << "dd";
    QTest::newRow("junk") << "??" << true << 1 << "";
}

void TestDateFormat::dbDateFormats()
{
    QFETCH(QString, dbDate);
    QFETCH(bool, separator);
    QFETCH(int, digits);
    QFETCH(QString, format);
    // The field format and century are empty and dateTime is false, so only the dbDate code and
    // the two arguments can decide the result.
    const DateFormat formats(QString(), dbDate, QString(), false, QDate(2006, 6, 1));
    QCOMPARE(formats.dbDateFormat(separator, digits), format);
}

// By these rows, a field's own format comes before the dbDate code, a DATETIME field expects
// yyyy-mm-dd whatever the other two say, and with neither format mm/dd/yyyy is expected.
void TestDateFormat::displayFormat_data()
{
    QTest::addColumn<QString>("fieldFormat");
    QTest::addColumn<QString>("dbDate");
    QTest::addColumn<bool>("dateTime");
    QTest::addColumn<QString>("format");
    QTest::newRow("from dbDate") << ""
                                 << "DMY4." << false << "dd.mm.yyyy";
    QTest::newRow("own format wins") << "yyyy/mm/dd"
                                     << "DMY4." << false << "yyyy/mm/dd";
    QTest::newRow("DATETIME") << "dd.mm.yy"
                              << "DMY4." << true << "yyyy-mm-dd";
    QTest::newRow("no dbDate") << ""
                               << "" << false << "mm/dd/yyyy";
}

void TestDateFormat::displayFormat()
{
    QFETCH(QString, fieldFormat);
    QFETCH(QString, dbDate);
    QFETCH(bool, dateTime);
    QFETCH(QString, format);
    QCOMPARE(DateFormat(fieldFormat, dbDate, QString(), dateTime, QDate(2006, 6, 1)).displayFormat(), format);
}

void TestDateFormat::parse_data()
{
    QTest::addColumn<QString>("fieldFormat");
    QTest::addColumn<QString>("dbDate");
    QTest::addColumn<QString>("century");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Today is the expected result wherever the text cannot give a valid date.
    const QDate today(2006, 6, 1);
    QTest::newRow("DMY4. short day and month") << ""
                                               << "DMY4."
                                               << ""
                                               << "5.3.2006" << QDate(2006, 3, 5);
    QTest::newRow("DMY4. full") << ""
                                << "DMY4."
                                << ""
                                << "24.12.2006" << QDate(2006, 12, 24);
    // Under C from 2006, 60 is 54 ahead of 06, which is more than 50, so 1960; 50 is 44 ahead, so
    // 2050.
    QTest::newRow("closest 60 is 1960") << ""
                                        << "MDY2/"
                                        << "C"
                                        << "12/24/60" << QDate(1960, 12, 24);
    QTest::newRow("closest 50 is 2050") << ""
                                        << "MDY2/"
                                        << "C"
                                        << "12/24/50" << QDate(2050, 12, 24);
    // Under F, 05 lies before 06 in this century, so the next century gives 2105; under P, 07 lies
    // after 06, so the one before gives 1907.
    QTest::newRow("future 05 is 2105") << ""
                                       << "MDY2/"
                                       << "F"
                                       << "01/01/05" << QDate(2105, 1, 1);
    QTest::newRow("past 07 is 1907") << ""
                                     << "MDY2/"
                                     << "P"
                                     << "01/01/07" << QDate(1907, 1, 1);
    // A mode letter other than C, F or P is expected to keep the year in this century: 99 gives
    // 2099.
    QTest::newRow("other mode: this century") << ""
                                              << "MDY2/"
                                              << "X"
                                              << "01/01/99" << QDate(2099, 1, 1);
    // Without separators the text is read by the format's widths: 12, 24 and 2006 for mm, dd and
    // yyyy.
    QTest::newRow("digits only") << ""
                                 << "MDY4/"
                                 << ""
                                 << "12242006" << QDate(2006, 12, 24);
    // A six-digit text is read as mm, dd and yy, and 06 under C becomes 2006.
    QTest::newRow("digits only, short year") << ""
                                             << "MDY4/"
                                             << "C"
                                             << "122406" << QDate(2006, 12, 24);
    QTest::newRow("unreadable is today") << ""
                                         << "MDY4/"
                                         << ""
                                         << "soon" << today;
    QTest::newRow("empty is today") << ""
                                    << "MDY4/"
                                    << ""
                                    << "" << today;
    // The 30th of February does not exist, so the row expects today instead of an adjusted date.
    QTest::newRow("impossible day is today") << ""
                                             << "MDY4/"
                                             << ""
                                             << "02/30/2006" << today;
    QTest::newRow("damaged code is today") << ""
                                           << "Q"
                                           << ""
                                           << "12/24/2006" << today;
    // A code without a year still expects today for "1224".
    QTest::newRow("short code reads what it can") << ""
                                                  << "MD"
                                                  << ""
                                                  << "1224" << today;
}

// The row's century mode goes to the constructor; parseText is compared against the row's date.
void TestDateFormat::parse()
{
    QFETCH(QString, fieldFormat);
    QFETCH(QString, dbDate);
    QFETCH(QString, century);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(DateFormat(fieldFormat, dbDate, century, false, QDate(2006, 6, 1)).parseText(text), date);
}

// The rows expect dd and mm to be zero-padded while d and m are not, yy to give the last two
// digits (06 for 2006), and upper-case tokens to work like lower-case ones.
void TestDateFormat::shownText()
{
    QCOMPARE(DateFormat::format(QDate(2006, 12, 24), QStringLiteral("dd/mm/yyyy")), QStringLiteral("24/12/2006"));
    QCOMPARE(DateFormat::format(QDate(2006, 3, 5), QStringLiteral("d.m.yy")), QStringLiteral("5.3.06"));
    QCOMPARE(DateFormat::format(QDate(2006, 3, 5), QStringLiteral("YYYY-MM-DD")), QStringLiteral("2006-03-05"));
}

// Put as a window, the expected year lies in (thisYear-50, thisYear+50]. From 2070, 2020 is
// exactly 50 behind and outside it, so 20 gives 2120. From 2050, 2000 is outside, so 00 gives
// 2100. From 2006, 2056 is exactly 50 ahead and inside it, so 56 stays 2056.
void TestDateFormat::closestCentury_data()
{
    QTest::addColumn<int>("thisYear");
    QTest::addColumn<int>("yy");
    QTest::addColumn<int>("year");
    // The closest century: at most 50 years ahead of this year's two digits e, else behind.
    QTest::newRow("2006: e+50 is ahead") << 2006 << 56 << 2056;
    QTest::newRow("2006: e+51 is behind") << 2006 << 57 << 1957;
    QTest::newRow("2006: e is this year") << 2006 << 6 << 2006;
    QTest::newRow("2070: e-50 is ahead") << 2070 << 20 << 2120;
    QTest::newRow("2070: e-49 is behind") << 2070 << 21 << 2021;
    QTest::newRow("2050: e-50 is ahead") << 2050 << 0 << 2100;
    QTest::newRow("2050: e-49 is behind") << 2050 << 1 << 2001;
}

void TestDateFormat::closestCentury()
{
    QFETCH(int, thisYear);
    QFETCH(int, yy);
    QFETCH(int, year);
    // The code MDY2/ with mode C makes the two-digit year go by the closest-century rule, and
    // today moves with each row's year.
    const DateFormat format(QString(), QStringLiteral("MDY2/"), QStringLiteral("C"), false, QDate(thisYear, 6, 1));
    // expandYear is given month 1 and day 1 while today is 1 June, so no row depends on a date
    // later in the year.
    QCOMPARE(format.expandYear(yy, 1, 1), year);
}

// The tests need no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestDateFormat)
#include "tst_dateformat.moc"
