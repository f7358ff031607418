// Key names: every accelerator the ZRE can name is found by the key the
// user presses for it, with every combination of modifiers and in any
// spelling, and menus show it in Qt's words.

#include <QTest>

#include "core/tree/ControllerUI.h"
#include "core/tree/KeyNames.h"

namespace {
// One key as the ZRE spells it, paired with the Qt::Key code the keyboard reports.
struct Key
{
    QString zreName;
    int qtKey;
};

// Every key the ZRE names, with the key that the keyboard reports for it.
QList<Key> allKeys()
{
    // Twenty-seven named keys here, then 26 letters, 10 digits and F1 to F35: 98 keys in all, and
    // 784 rows once each is paired with all eight modifier sets.
    QList<Key> keys = {
        {QStringLiteral("ESCAPE"), Qt::Key_Escape},
        {QStringLiteral("TAB"), Qt::Key_Tab},
        {QStringLiteral("RETURN"), Qt::Key_Return},
        {QStringLiteral("ENTER"), Qt::Key_Enter},
        {QStringLiteral("INSERT"), Qt::Key_Insert},
        {QStringLiteral("DELETE"), Qt::Key_Delete},
        {QStringLiteral("HOME"), Qt::Key_Home},
        {QStringLiteral("END"), Qt::Key_End},
        {QStringLiteral("LEFT"), Qt::Key_Left},
        {QStringLiteral("UP"), Qt::Key_Up},
        {QStringLiteral("RIGHT"), Qt::Key_Right},
        {QStringLiteral("DOWN"), Qt::Key_Down},
        {QStringLiteral("PRIOR"), Qt::Key_PageUp},
        {QStringLiteral("NEXT"), Qt::Key_PageDown},
        {QStringLiteral("MINUS"), Qt::Key_Minus},
        {QStringLiteral("SPACE"), Qt::Key_Space},
        {QStringLiteral("BACKSPACE"), Qt::Key_Backspace},
        {QStringLiteral("."), Qt::Key_Period},
        {QStringLiteral("/"), Qt::Key_Slash},
        {QStringLiteral(";"), Qt::Key_Semicolon},
        {QStringLiteral("'"), Qt::Key_Apostrophe},
        {QStringLiteral("["), Qt::Key_BracketLeft},
        {QStringLiteral("]"), Qt::Key_BracketRight},
        {QStringLiteral("\\"), Qt::Key_Backslash},
        {QStringLiteral("="), Qt::Key_Equal},
        {QStringLiteral("`"), Qt::Key_QuoteLeft},
        {QStringLiteral("*"), Qt::Key_Asterisk},
    };
    // Qt::Key_A to Qt::Key_Z are consecutive, so the offset works: 'C' gives Key_A + 2, which is
    // Key_C.
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.append({QString(QChar(c)), Qt::Key_A + (c - 'A')});
    // Qt::Key_0 to Qt::Key_9 are consecutive too: '7' gives Key_0 + 7.
    for (char c = '0'; c <= '9'; ++c)
        keys.append({QString(QChar(c)), Qt::Key_0 + (c - '0')});
    // F-keys are consecutive in Qt: n = 12 gives Key_F1 + 11, which is Key_F12.
    for (int n = 1; n <= 35; ++n)
        keys.append({QStringLiteral("F%1").arg(n), Qt::Key_F1 + n - 1});
    return keys;
}
} // namespace

class TestKeyNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyKeyWithEveryModifier_data();
    void everyKeyWithEveryModifier();
    void sameKeyAnySpelling_data();
    void sameKeyAnySpelling();
    void displayText_data();
    void displayText();
};

void TestKeyNames::everyKeyWithEveryModifier_data()
{
    QTest::addColumn<QString>("zreName");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const QList<std::pair<QString, Qt::KeyboardModifier>> modifiers = {
        {QStringLiteral("CONTROL"), Qt::ControlModifier},
        {QStringLiteral("SHIFT"), Qt::ShiftModifier},
        {QStringLiteral("ALT"), Qt::AltModifier},
    };
    for (const Key& key : allKeys()) {
        // Bits 0, 1 and 2 of combination choose CONTROL, SHIFT and ALT, always written in that
        // order. For example, 5 (bits 0 and 2) gives "CONTROL-ALT-F3" with Control and Alt
        // pressed.
        for (int combination = 0; combination < 8; ++combination) {
            QStringList words;
            Qt::KeyboardModifiers pressed;
            for (int i = 0; i < 3; ++i) {
                if (combination & (1 << i)) {
                    words << modifiers.at(i).first;
                    pressed |= modifiers.at(i).second;
                }
            }
            // The key word always comes last in the ZRE spelling built here.
            words << key.zreName;
            // Shift with Tab arrives as Backtab.
            const int qtKey =
                key.qtKey == Qt::Key_Tab && pressed.testFlag(Qt::ShiftModifier) ? int(Qt::Key_Backtab) : key.qtKey;
            // The joined name is both the row's label and the ZRE input, for example "SHIFT-TAB"
            // paired with Key_Backtab and Shift.
            const QString name = words.join(QLatin1Char('-'));
            QTest::newRow(qPrintable(name)) << name << qtKey << int(pressed);
        }
    }
}

void TestKeyNames::everyKeyWithEveryModifier()
{
    QFETCH(QString, zreName);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Both sides pass through the same canonical form: the ZRE name through normalizeKeyName, and
    // Qt's name through keyName, upper-cased.
    QCOMPARE(normalizeKeyName(zreName), keyName(key, Qt::KeyboardModifiers(modifiers)).toUpper());
}

// The canonical form is upper case, ends every word with a dash and drops the empty word a doubled
// dash leaves. It orders the words as the rows show, whatever order they were typed in. Unknown
// key names pass through, and an empty name stays empty.
void TestKeyNames::sameKeyAnySpelling_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("lower case") << QStringLiteral("control-f1") << QStringLiteral("CONTROL-F1-");
    QTest::newRow("key first") << QStringLiteral("F1-CONTROL") << QStringLiteral("CONTROL-F1-");
    QTest::newRow("shift a") << QStringLiteral("shift-a") << QStringLiteral("A-SHIFT-");
    QTest::newRow("doubled dashes") << QStringLiteral("CONTROL--X") << QStringLiteral("CONTROL-X-");
    QTest::newRow("shift space") << QStringLiteral("SHIFT-SPACE") << QStringLiteral("SPACE-SHIFT-");
    QTest::newRow("unreadable") << QStringLiteral("CONTROL-NOSUCHKEY") << QStringLiteral("CONTROL-NOSUCHKEY-");
    QTest::newRow("canonical stays") << QStringLiteral("A-ALT-CONTROL-SHIFT-")
                                     << QStringLiteral("A-ALT-CONTROL-SHIFT-");
    // The protocol spelling of Shift-Tab stays TAB; it is not turned into Backtab here.
    QTest::newRow("protocol Tab") << QStringLiteral("Shift-Tab") << QStringLiteral("SHIFT-TAB-");
    QTest::newRow("empty") << QString() << QString();
}

void TestKeyNames::sameKeyAnySpelling()
{
    QFETCH(QString, spelling);
    QFETCH(QString, canonical);
    QCOMPARE(normalizeKeyName(spelling), canonical);
}

// Menus get a QKeySequence built from the ZRE name; PRIOR and NEXT become PageUp and PageDown.
void TestKeyNames::displayText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QKeySequence>("shown");
    QTest::newRow("control shift F12") << QStringLiteral("CONTROL-SHIFT-F12")
                                       << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12);
    QTest::newRow("next") << QStringLiteral("NEXT") << QKeySequence(Qt::Key_PageDown);
    QTest::newRow("prior") << QStringLiteral("PRIOR") << QKeySequence(Qt::Key_PageUp);
    QTest::newRow("alt escape") << QStringLiteral("ALT-ESCAPE") << QKeySequence(Qt::ALT | Qt::Key_Escape);
    QTest::newRow("control delete") << QStringLiteral("CONTROL-DELETE") << QKeySequence(Qt::CTRL | Qt::Key_Delete);
    QTest::newRow("up") << QStringLiteral("UP") << QKeySequence(Qt::Key_Up);
    QTest::newRow("character") << QStringLiteral("S") << QKeySequence(Qt::Key_S);
}

void TestKeyNames::displayText()
{
    QFETCH(QString, name);
    QFETCH(QKeySequence, shown);
    // Comparing QKeySequence objects checks the key codes, not any translated or platform-specific
    // text.
    QCOMPARE(acceleratorDisplayText(name), shown);
}

QTEST_GUILESS_MAIN(TestKeyNames)
#include "tst_keynames.moc"
