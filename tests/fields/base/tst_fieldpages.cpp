// Real fields on folder pages through the fake runtime system: a field that
// the ZRE makes current brings forward the page that holds it, and the pages
// of every enclosing folder, without choosing them (no page action goes out).

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "windows/main/Folder.h"

namespace {
constexpr int outerFolder = 20;
constexpr int innerFolder = 30;

// Folder 20 with the pages 21 (field 3, focused) and 23 (action "pg", field 4 and Folder 30); Folder 30
// with the pages 31 (field 6) and 33 (action "pg", field 7). Fields 4, 6 and 7 are shown by the given
// decoration. Dialog 10 declares the active action "pg" (11), so choosing a page would send it.
QString pagesTree(const QString& tag)
{
    const QString active = QStringLiteral("{active \"1\"} {tabIndex \"1\"}");
    auto pageField = [&](int id, const QString& name) { return formField(id, name, active, tag, QString()); };
    const QString inner =
        QStringLiteral("{Folder 30 {{posY \"1\"}} {{Page 31 {{text \"Inner one\"}} {{Grid 32 {} "
                       "{%1}}}} {Page 33 {{text \"Inner two\"} {action \"pg\"}} {{Grid 34 {} {%2}}}}}}")
            .arg(pageField(6, QStringLiteral("f6")), pageField(7, QStringLiteral("f7")));
    const QString outer =
        QStringLiteral("{Folder 20 {} {{Page 21 {{text \"One\"}} {{Grid 22 {} {%1}}}} {Page 23 {{text \"Two\"} "
                       "{action \"pg\"}} {{Grid 24 {} {%2 %3}}}}}}")
            .arg(formField(3, QStringLiteral("f3"), active, QStringLiteral("Edit"), QString()),
                 pageField(4, QStringLiteral("f4")), inner);
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"} {fieldSelection \"1\"}} {{Window 1 {{name \"w\"}} "
                          "{{Form 2 {{name \"f\"}} {{Grid 5 {} {%1}}}}}} {Dialog 10 {{active \"1\"}} {{Action 11 "
                          "{{name \"pg\"} {active \"1\"}} {}}}}}}}\n")
        .arg(outer);
}
} // namespace

class TestFieldPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void currentFieldBringsItsPagesForward_data();
    void currentFieldBringsItsPagesForward();

private:
    Node* node(int id) const { return m_App->node(id); }
    QTabWidget* tabs(int folder) const { return static_cast<Folder*>(node(folder))->tabWidget(); }
    // The page of the folder that the user sees.
    QWidget* shownPage(int folder) const
    {
        QWidget* page = tabs(folder)->currentWidget();
        return page && page->isVisible() ? page : nullptr;
    }

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestFieldPages::init()
{
    m_Client = std::make_unique<ClientHarness>();
}

void TestFieldPages::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

void TestFieldPages::currentFieldBringsItsPagesForward_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("outerPage");
    QTest::addColumn<int>("innerPage");
    QTest::newRow("edit on the second page") << QStringLiteral("Edit") << 4 << 23 << 31;
    QTest::newRow("edit in a nested folder") << QStringLiteral("Edit") << 7 << 23 << 33;
    QTest::newRow("button edit in a nested folder") << QStringLiteral("ButtonEdit") << 7 << 23 << 33;
    QTest::newRow("date edit on the second page") << QStringLiteral("DateEdit") << 4 << 23 << 31;
    QTest::newRow("date edit in a nested folder") << QStringLiteral("DateEdit") << 7 << 23 << 33;
}

void TestFieldPages::currentFieldBringsItsPagesForward()
{
    QFETCH(QString, tag);
    QFETCH(int, field);
    QFETCH(int, outerPage);
    QFETCH(int, innerPage);
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
    QVERIFY(m_App->build(pagesTree(tag), 11));
    QTRY_VERIFY(node(1)->widget()->isVisible());
    QTRY_VERIFY(static_cast<Folder*>(node(outerFolder))->isReady());
    QCOMPARE(shownPage(outerFolder), node(21)->widget());

    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"%1\"}}}}\n").arg(field));
    FLineEdit* edit = static_cast<FormElement*>(node(field))->fieldWidget()->lineEdit();
    QTRY_COMPARE(node(1)->widget()->focusWidget(), edit);
    QCOMPARE(shownPage(outerFolder), node(outerPage)->widget());
    QCOMPARE(tabs(innerFolder)->currentWidget(), node(innerPage)->widget());
    QVERIFY(edit->isVisible());
    // Bringing the pages forward is not choosing them: the pages' action does not go to the ZRE.
    QVERIFY(m_App->zre().readAvailable(300).isEmpty());
}

QTEST_MAIN(TestFieldPages)
#include "tst_fieldpages.moc"
