// The words of a Doz field's "config": radio choices, check box labels and single words, also for
// short or odd texts, which never read past their words.

#include <QTest>

#include "fields/doz/DozConfig.h"

using dozConfig::Choice;

// Needed so QList<Choice> can be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(QList<Choice>)

class TestDozConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void radioChoices_data();
    void radioChoices();
    void checkLabel_data();
    void checkLabel();
    void word_data();
    void word();
};

void TestDozConfig::radioChoices_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QList<Choice>>("choices");
    // Words pair up as value then label. A braced label may hold spaces, and the braces are not
    // part of it.
    QTest::newRow("pairs") << "Y Yes N No" << QList<Choice>{{"Y", "Yes"}, {"N", "No"}};
    QTest::newRow("label in braces") << "1 {Very good} 2 Bad" << QList<Choice>{{"1", "Very good"}, {"2", "Bad"}};
    // With an odd number of words, the last value has no label and is dropped.
    QTest::newRow("value without label ignored") << "1 One 2" << QList<Choice>{{"1", "One"}};
    QTest::newRow("one word in braces") << "a {Apple} b {Big banana split}"
                                        << QList<Choice>{{"a", "Apple"}, {"b", "Big banana split"}};
    QTest::newRow("empty braces") << "x {} y Y" << QList<Choice>{{"x", ""}, {"y", "Y"}};
    QTest::newRow("several spaces") << "  Y   Yes  N No " << QList<Choice>{{"Y", "Yes"}, {"N", "No"}};
    QTest::newRow("empty") << "" << QList<Choice>{};
    QTest::newRow("one word") << "Y" << QList<Choice>{};
    // An unclosed brace takes the rest of the text as the label, swallowing the pairs after it.
    QTest::newRow("unmatched brace runs to the end") << "1 {Very good 2 Bad" << QList<Choice>{{"1", "Very good 2 Bad"}};
    // The label starts right after the brace, so its leading space is kept: " 2 Bad".
    QTest::newRow("brace alone") << "1 { 2 Bad" << QList<Choice>{{"1", " 2 Bad"}};
    QTest::newRow("unmatched brace at the end") << "1 {" << QList<Choice>{{"1", ""}};
    // Bars are ordinary characters: "||" is a single word with no label, and in the next row it is
    // a value.
    QTest::newRow("bars") << "||" << QList<Choice>{};
    QTest::newRow("bars as value and label") << "|| |" << QList<Choice>{{"||", "|"}};
}

void TestDozConfig::radioChoices()
{
    QFETCH(QString, config);
    QFETCH(QList<Choice>, choices);
    QCOMPARE(dozConfig::radioChoices(config), choices);
}

void TestDozConfig::checkLabel_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("label");
    // The label is every word from the third on, with braces removed. Fewer than three words give
    // an empty label.
    QTest::newRow("words from the third") << "Y N Accept terms"
                                          << "Accept terms";
    QTest::newRow("braces removed") << "Y N {Accept terms}"
                                    << "Accept terms";
    QTest::newRow("unmatched brace") << "Y N {Accept"
                                     << "Accept";
    QTest::newRow("no label") << "Y N"
                              << "";
    QTest::newRow("one word") << "Y"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("bars") << "||"
                          << "";
}

void TestDozConfig::checkLabel()
{
    QFETCH(QString, config);
    QFETCH(QString, label);
    QCOMPARE(dozConfig::checkLabel(config), label);
}

void TestDozConfig::word_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("word");
    // Words are counted from 0; an index outside the words on either side gives an empty string.
    QTest::newRow("first") << "find.png F5" << 0 << "find.png";
    QTest::newRow("second") << "find.png F5" << 1 << "F5";
    QTest::newRow("past the end") << "F5" << 1 << "";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("below 0") << "a b" << -1 << "";
    QTest::newRow("bars") << "||" << 1 << "";
}

void TestDozConfig::word()
{
    QFETCH(QString, config);
    QFETCH(int, index);
    QFETCH(QString, word);
    QCOMPARE(dozConfig::word(config, index), word);
}

QTEST_APPLESS_MAIN(TestDozConfig)
#include "tst_dozconfig.moc"
