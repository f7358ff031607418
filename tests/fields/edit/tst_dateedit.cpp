// Date edits through the fake runtime system: the field's format, the calendar read from the typed
// text, Escape and Return in the pop-up, one calendar at a time, none for a read-only field.

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include "core/tree/ControllerUI.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FCalendar.h"
#include "fields/edit/FDateEdit.h"
#include "fields/edit/FToolButton.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

// init() and cleanup() give each slot a fresh client and application. initTestCase() fixes the
// locale, so month names and formats do not depend on the machine.
class TestDateEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fieldFormat_data();
    void fieldFormat();
    void calendarReadsTheText();
    void escapeRestoresReturnKeeps();
    void oneCalendarAtATime();
    void readOnlyFieldOpensNone();
    void monthAndYear();
    void dateBeyondTheCalendarOpensToday_data();
    void dateBeyondTheCalendarOpensToday();

private:
    // The default dbDate "DMY4." gives the format dd.mm.yyyy unless the decoration sets its own.
    FDateEdit* build(const QString& fieldAttributes, const QString& decorationAttributes = {},
                     const QString& dbDate = QStringLiteral("DMY4."));
    FCalendarPopup* open(FDateEdit* dateEdit);
    QString sendAction();

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestDateEdit::initTestCase()
{
    wireLayersOnce();
    QLocale::setDefault(QLocale::c());
}

void TestDateEdit::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
}

void TestDateEdit::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

FDateEdit* TestDateEdit::build(const QString& fieldAttributes, const QString& decorationAttributes,
                               const QString& dbDate)
{
    const QString field = formField(3, QStringLiteral("d"), QStringLiteral("{active \"1\"} ") + fieldAttributes,
                                    QStringLiteral("DateEdit"), decorationAttributes);
    if (!m_App->build(fieldTree(field), 3))
        return nullptr;
    // The date format depends on node 0's dbDate, so the field is read only after that attribute
    // has been stored. On any failure the function returns nullptr, which callers QVERIFY.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{dbDate \"%1\"} {dbCentury \"C\"}}}}\n").arg(dbDate));
    if (!QTest::qWaitFor([this, dbDate] { return m_App->node(0)->attribute(QStringLiteral("dbDate")) == dbDate; }))
        return nullptr;
    auto* element = dynamic_cast<FormElement*>(m_App->node(3));
    auto* dateEdit = element ? dynamic_cast<FDateEdit*>(element->fieldWidget()) : nullptr;
    if (!dateEdit || !QTest::qWaitFor([dateEdit] { return dateEdit->lineEdit()->isVisible(); }))
        return nullptr;
    return dateEdit;
}

FCalendarPopup* TestDateEdit::open(FDateEdit* dateEdit)
{
    // Opens the calendar as the button would. popup() stays null when no calendar was opened.
    dateEdit->clicked();
    return dateEdit->popup();
}

QString TestDateEdit::sendAction()
{
    // Always numbered 2, because build() already sent om 1 and each test sends at most one action.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    m_App->zre().sendCommand(QStringLiteral("om 2 {}\n"));
    return sent;
}

void TestDateEdit::fieldFormat_data()
{
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("dbDate");
    QTest::addColumn<QString>("format");
    // An own format overrides dbDate, and a DATETIME target type gives yyyy-mm-dd whatever dbDate
    // says.
    QTest::newRow("dbDate") << ""
                            << "DMY4."
                            << "dd.mm.yyyy";
    QTest::newRow("own format") << "{format \"yyyy/mm/dd\"}"
                                << "DMY4."
                                << "yyyy/mm/dd";
    QTest::newRow("DATETIME") << "{_targetType \"DATETIME HOUR TO SECOND\"}"
                              << "DMY4."
                              << "yyyy-mm-dd";
}

void TestDateEdit::fieldFormat()
{
    QFETCH(QString, decoration);
    QFETCH(QString, dbDate);
    QFETCH(QString, format);
    FDateEdit* dateEdit = build(QString(), decoration, dbDate);
    QVERIFY(dateEdit);
    QCOMPARE(dateEdit->dateFormat().displayFormat(), format);
}

void TestDateEdit::calendarReadsTheText()
{
    // Single-digit day and month in the stored value are still read as a date.
    FDateEdit* dateEdit = build(QStringLiteral("{value \"5.3.2006\"}"));
    QVERIFY(dateEdit);
    FCalendarPopup* popup = open(dateEdit);
    QVERIFY(popup);
    FCalendar* calendar = popup->calendar();
    QCOMPARE(calendar->date(), QDate(2006, 3, 5));
    // The field shows the calendar's date in its own format.
    QCOMPARE(dateEdit->lineEdit()->text(), QStringLiteral("05.03.2006"));
    // March 2006 starts on a Wednesday: the 5th is the Sunday of the second row.
    QCOMPARE(calendar->currentLabel(), calendar->dayLabel(7));
    // Day labels count from 0 with Sunday first, so Wednesday the 1st sits at 3, the blank label 2
    // comes before it, and the 5th is at 3 + 4 = 7.
    QCOMPARE(calendar->dayLabel(3)->text(), QStringLiteral("1"));
    QCOMPARE(calendar->dayLabel(2)->text(), QString());
    QCOMPARE(calendar->monthCombo()->currentText(), QStringLiteral("March"));
    popup->close();
}

void TestDateEdit::escapeRestoresReturnKeeps()
{
    FDateEdit* dateEdit = build(QStringLiteral("{value \"24.12.2006\"}"));
    QVERIFY(dateEdit);
    FCalendarPopup* popup = open(dateEdit);
    QWidget* grid = popup->calendar()->daysGrid();
    // Each Right moves one day, and the field follows at once: 24 becomes 27.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(dateEdit->lineEdit()->text(), QStringLiteral("27.12.2006"));
    // Escape closes the calendar and puts back the text from before it opened.
    QTest::keyClick(grid, Qt::Key_Escape);
    QTRY_VERIFY(!dateEdit->popup());
    QCOMPARE(dateEdit->lineEdit()->text(), QStringLiteral("24.12.2006"));
    QTRY_VERIFY(!dateEdit->isCalendarOpen());

    popup = open(dateEdit);
    QVERIFY(popup);
    // Down moves one week (24 + 7 = 31), and Return closes the calendar while keeping that date.
    QTest::keyClick(popup->calendar()->daysGrid(), Qt::Key_Down);
    QTest::keyClick(popup->calendar()->daysGrid(), Qt::Key_Return);
    QTRY_VERIFY(!dateEdit->popup());
    QCOMPARE(dateEdit->lineEdit()->text(), QStringLiteral("31.12.2006"));
    const QString sent = sendAction();
    QVERIFY2(sent.contains(QStringLiteral("{ value \"31.12.2006\" }")), qPrintable(sent));
}

void TestDateEdit::oneCalendarAtATime()
{
    FDateEdit* dateEdit = build(QString());
    QVERIFY(dateEdit);
    FCalendarPopup* popup = open(dateEdit);
    QVERIFY(popup);
    // A second click while the calendar is open reuses it, so exactly one visible FCalendarPopup
    // exists.
    dateEdit->clicked();
    QCOMPARE(dateEdit->popup(), popup);
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                           [](const QWidget* widget) {
                               return qobject_cast<const FCalendarPopup*>(widget) && widget->isVisible();
                           }),
             1);
    // An unreadable text opens today.
    QCOMPARE(popup->calendar()->date(), QDate::currentDate());
    popup->close();
}

void TestDateEdit::readOnlyFieldOpensNone()
{
    // A DisplayArray field is read-only, so the click opens no calendar.
    FDateEdit* dateEdit = build(QStringLiteral("{dialogType \"DisplayArray\"}"));
    QVERIFY(dateEdit);
    dateEdit->clicked();
    QVERIFY(!dateEdit->popup());
}

void TestDateEdit::monthAndYear()
{
    FDateEdit* dateEdit = build(QStringLiteral("{value \"31.01.2006\"}"));
    QVERIFY(dateEdit);
    FCalendarPopup* popup = open(dateEdit);
    FCalendar* calendar = popup->calendar();
    // The year spin box is limited to the calendar's range, 1753 to 8000.
    QCOMPARE(calendar->yearSpin()->minimum(), 1753);
    QCOMPARE(calendar->yearSpin()->maximum(), 8000);
    // Right on the month combo moves 31 January to February. 2006 is not a leap year, so the day
    // becomes 28.
    QTest::keyClick(calendar->monthCombo(), Qt::Key_Right);
    // The day stays where the month allows.
    QCOMPARE(calendar->date(), QDate(2006, 2, 28));
    // Although 2008 is a leap year, the day stays at the 28 it was cut to and does not go back to
    // 31 or on to 29.
    calendar->yearSpin()->setValue(2008);
    QCOMPARE(calendar->date(), QDate(2008, 2, 28));
    QCOMPARE(dateEdit->lineEdit()->text(), QStringLiteral("28.02.2008"));
    popup->close();
}

void TestDateEdit::dateBeyondTheCalendarOpensToday_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QDate>("shown");
    const QDate today = QDate::currentDate();
    // 8001 and 1752 lie just outside the range and open today, while the two bounds themselves are
    // shown as they are.
    QTest::newRow("after 8000") << "01.01.9000" << today;
    QTest::newRow("just after 8000") << "01.01.8001" << today;
    QTest::newRow("before 1753") << "31.12.1752" << today;
    QTest::newRow("last day it shows") << "31.12.8000" << QDate(8000, 12, 31);
    QTest::newRow("first day it shows") << "01.01.1753" << QDate(1753, 1, 1);
}

// The calendar shows the years 1753 to 8000: a date beyond them opens it on today, as an unreadable
// text does, and it works as ever.
void TestDateEdit::dateBeyondTheCalendarOpensToday()
{
    QFETCH(QString, value);
    QFETCH(QDate, shown);
    FDateEdit* dateEdit = build(QStringLiteral("{value \"%1\"}").arg(value));
    QVERIFY(dateEdit);
    FCalendarPopup* popup = open(dateEdit);
    QVERIFY(popup);
    FCalendar* calendar = popup->calendar();
    QCOMPARE(calendar->date(), shown);
    QVERIFY(calendar->currentLabel());
    QCOMPARE(calendar->currentLabel()->text(), QString::number(shown.day()));
    // The text is replaced by the shown date, so a value outside the range becomes today's date.
    QCOMPARE(dateEdit->lineEdit()->text(), shown.toString(QStringLiteral("dd.MM.yyyy")));
    // The step goes one day inward so it stays in range. On the 1st (1 January 1753, or today if
    // it is a 1st) it moves right; otherwise it moves left, as from 31 December 8000.
    const QDate moved = shown.day() == 1 ? shown.addDays(1) : shown.addDays(-1);
    QTest::keyClick(calendar->daysGrid(), shown.day() == 1 ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(calendar->date(), moved);
    QCOMPARE(dateEdit->lineEdit()->text(), moved.toString(QStringLiteral("dd.MM.yyyy")));
    popup->close();
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
