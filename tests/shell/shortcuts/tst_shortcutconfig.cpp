#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/AppSettings.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutConfig.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryEtc.h"

namespace {
ConnectionString rule(const QString& expected, int action, const QStringList& fields = {}, bool once = false)
{
    return {expected, action, fields, once};
}

ConnectionStrings defaultRules()
{
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    return rules;
}

QStringList names(const ShortcutConfig& config)
{
    QStringList result;
    for (const Shortcut* shortcut : config.shortcuts())
        result.append(shortcut->name());
    return result;
}

const QByteArray sample =
    "<tvl>\n"
    " <Parameters>\n"
    "  <Parameter name=\"userImagePath\" value=\"/srv/pics\"/>\n"
    " </Parameters>\n"
    " <Applications>\n"
    "  <Application name=\"lower\" connecType=\"direct\" host=\"srv\" loginOk=\"$ \" passQuery=\"Password:\"/>\n"
    "  <Application name=\"empty rules\" connecType=\"DIRECT\"><ConnectionStrings/></Application>\n"
    "  <Application name=\"ordered\" connecType=\"Direct\">\n"
    "   <ConnectionStrings>\n"
    "    <ConnectionString expected=\"a\" action=\"1\" position=\"0\"/>\n"
    "    <ConnectionString expected=\"b\" action=\"2\" field1=\"x\" field3=\"z\" position=\"1\"/>\n"
    "    <ConnectionString expected=\"c\" action=\"5\" once=\"1\" position=\"2\"/>\n"
    "    <ConnectionString expected=\"first\" action=\"6\"/>\n"
    "    <ConnectionString expected=\"dropped\" action=\"7\" position=\"9\"/>\n"
    "   </ConnectionStrings>\n"
    "  </Application>\n"
    "  <Application name=\"web\" connecType=\"http\" url=\"https://as/app\"/>\n"
    "  <Application name=\"prog\" connecType=\"LOCAL\" exec=\"/bin/zre\"/>\n"
    "  <Application name=\"odd\" connecType=\"telnet\"/>\n"
    " </Applications>\n"
    "</tvl>\n";
} // namespace

class TestShortcutConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void reading();
    void roundTrip();
    void unreadableFileKept_data();
    void unreadableFileKept();
    void perUser();
    void perUserRulesInNumericOrder();
    void passwordsNeverStored();
    void parameters();

private:
    QString settingsText() const;

    QTemporaryDir m_Home;
    std::unique_ptr<TemporaryEtc> m_Etc;
};

void TestShortcutConfig::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestShortcutConfig::init()
{
    m_Etc = std::make_unique<TemporaryEtc>();
    AppSettings::instance()->clear();
    AppSettings::instance()->sync();
}

void TestShortcutConfig::cleanup()
{
    m_Etc.reset();
}

QString TestShortcutConfig::settingsText() const
{
    AppSettings::instance()->sync();
    QString text;
    QDirIterator files(m_Home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        text += QString::fromUtf8(readAll(files.next()));
    return text;
}

void TestShortcutConfig::reading()
{
    writeAll(m_Etc->filePath(ShortcutConfig::fileName()), sample);
    const ShortcutConfig config;
    QCOMPARE(names(config), QStringList({"lower", "empty rules", "ordered", "web", "prog"}));
    QVERIFY(!config.isReadOnly());

    const Shortcut* lower = config.find(QStringLiteral("lower"));
    QCOMPARE(lower->type(), QStringLiteral("direct"));
    // No rules of its own: the defaults, then the legacy attributes as rules.
    ConnectionStrings expected = defaultRules();
    const ConnectionStrings rules = lower->connectionStrings();
    QCOMPARE(rules.mid(0, 3), expected);
    QCOMPARE(rules.size(), 5);
    QVERIFY(rules.contains(rule(QStringLiteral("$ "), ConnectionString::SendCommand)));
    QVERIFY(rules.contains(rule(QStringLiteral("Password:"), ConnectionString::SendPassword)));
    QVERIFY(!lower->parameters().contains(QStringLiteral("loginOk")));
    QVERIFY(!lower->parameters().contains(QStringLiteral("passQuery")));
    QCOMPARE(lower->parameter(QStringLiteral("local")), QStringLiteral("0"));

    QVERIFY(config.find(QStringLiteral("empty rules"))->connectionStrings().isEmpty());
    QCOMPARE(config.find(QStringLiteral("ordered"))->connectionStrings(),
             ConnectionStrings({rule("first", 6), rule("a", 1), rule("b", 2, {"x", "z"}), rule("c", 5, {}, true)}));
    QCOMPARE(config.find(QStringLiteral("web"))->type(), QStringLiteral("http"));
    QCOMPARE(config.find(QStringLiteral("prog"))->type(), QStringLiteral("local"));
    QCOMPARE(config.getParameter(QStringLiteral("userImagePath")), QStringLiteral("/srv/pics"));
    QCOMPARE(config.getParameter(QStringLiteral("internalImagePath")), QStringLiteral("../pics/"));
}

void TestShortcutConfig::roundTrip()
{
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, sample);
    QByteArray saved;
    {
        ShortcutConfig config;
        QVERIFY(config.save());
        saved = readAll(path);
        QVERIFY(config.save());
        QCOMPARE(readAll(path), saved);
    }
    // What was written reads back to the same shortcuts and the same bytes.
    ShortcutConfig again;
    QCOMPARE(names(again), QStringList({"lower", "empty rules", "ordered", "web", "prog"}));
    QCOMPARE(again.find(QStringLiteral("ordered"))->connectionStrings().size(), 4);
    QVERIFY(again.save());
    QCOMPARE(readAll(path), saved);
    QVERIFY2(saved.startsWith("<tvl>\n <Applications>\n  <Application "), saved.constData());
    QVERIFY(saved.contains("connecType=\"direct\">\n   <ConnectionStrings>\n    <ConnectionString expected=\"first\" "
                           "action=\"6\" once=\"0\" position=\"0\"/>"));
    QVERIFY(saved.contains("<ConnectionString expected=\"b\" action=\"2\" field1=\"x\" field2=\"z\" once=\"0\" "
                           "position=\"2\"/>"));
    QVERIFY(saved.endsWith(" <Parameters>\n  <Parameter name=\"userImagePath\" value=\"/srv/pics\"/>\n "
                           "</Parameters>\n</tvl>\n"));
}

void TestShortcutConfig::unreadableFileKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("malformed") << QByteArray("<tvl><Applications><Application name=\"a\" connecType=\"local\">");
    QTest::newRow("foreign root") << QByteArray("<config><Applications/></config>\n");
    QTest::newRow("binary") << QByteArray("\x00\x01\x02<tvl/>", 9);
}

void TestShortcutConfig::unreadableFileKept()
{
    QFETCH(QByteArray, content);
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, content);
    AppSettings::instance()->writeEntry(QStringLiteral("/Shortcuts/mine/connecType"), QStringLiteral("local"));
    ShortcutConfig config;
    QCOMPARE(names(config), QStringList{QStringLiteral("mine")});
    QVERIFY(config.isReadOnly());
    auto* added = new HttpSh;
    added->setParameter(QStringLiteral("name"), QStringLiteral("shared"));
    added->setParameter(QStringLiteral("local"), QStringLiteral("0"));
    config.insert(added);
    QVERIFY(!config.save());
    config.setParameter(QStringLiteral("icon"), QStringLiteral("/x.png"));
    QCOMPARE(readAll(path), content);
    // The per-user shortcuts are still saved.
    QCOMPARE(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")), QStringList{QStringLiteral("mine")});
}

void TestShortcutConfig::perUser()
{
    AppSettings* store = AppSettings::instance();
    store->writeEntry(QStringLiteral("/Shortcuts/gone/connecType"), QStringLiteral("http"));
    store->writeEntry(QStringLiteral("/Shortcuts/odd/connecType"), QStringLiteral("rlogin"));
    store->setIgnoreSettings(true);
    ShortcutConfig config;
    QCOMPARE(names(config), QStringList{QStringLiteral("gone")});
    auto* mine = new DirectSh;
    mine->setParameter(QStringLiteral("name"), QStringLiteral("mine"));
    mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
    mine->setParameter(QStringLiteral("host"), QStringLiteral("srv"));
    mine->setConnectionStrings({rule("login:", 7, {"anna"}, true)});
    config.insert(mine);
    Shortcut* gone = config.find(QStringLiteral("gone"));
    config.take(gone);
    delete gone;
    QVERIFY(config.save());
    QVERIFY(store->ignoreSettings());
    store->setIgnoreSettings(false);
    QCOMPARE(store->readEntry(QStringLiteral("/Shortcuts/mine/host")), QStringLiteral("srv"));
    QCOMPARE(store->readEntry(QStringLiteral("/Shortcuts/mine/ConnectionStrings/0/field2"), QStringLiteral("x")),
             QString());
    QVERIFY(!readAll(m_Etc->filePath(ShortcutConfig::fileName())).contains("mine"));

    // A name with the store's separators stays one shortcut.
    auto* odd = new LocalSh;
    odd->setParameter(QStringLiteral("name"), QStringLiteral("a/b\\c %2F"));
    odd->setParameter(QStringLiteral("local"), QStringLiteral("1"));
    config.insert(odd);
    QVERIFY(config.save());

    const ShortcutConfig again;
    QCOMPARE(names(again), QStringList({"a/b\\c %2F", "mine"}));
    const Shortcut* read = again.find(QStringLiteral("mine"));
    QVERIFY(read);
    QCOMPARE(read->parameter(QStringLiteral("local")), QStringLiteral("1"));
    QCOMPARE(read->connectionStrings().first().expected, QStringLiteral("login:"));
    QCOMPARE(read->connectionStrings().first().action, 7);
    QVERIFY(read->connectionStrings().first().once);
}

void TestShortcutConfig::perUserRulesInNumericOrder()
{
    ConnectionStrings rules;
    for (int index = 0; index < 12; ++index)
        rules.append(rule(QStringLiteral("rule %1").arg(index), index % 12));
    {
        ShortcutConfig config;
        auto* mine = new DirectSh;
        mine->setParameter(QStringLiteral("name"), QStringLiteral("many"));
        mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
        mine->setConnectionStrings(rules);
        config.insert(mine);
        config.save();
    }
    const ShortcutConfig again;
    QStringList expected;
    for (const ConnectionString& read : again.find(QStringLiteral("many"))->connectionStrings())
        expected.append(read.expected);
    QCOMPARE(expected.size(), 12);
    for (int index = 0; index < 12; ++index)
        QCOMPARE(expected.at(index), QStringLiteral("rule %1").arg(index));
}

void TestShortcutConfig::passwordsNeverStored()
{
    ShortcutConfig config;
    for (const QString& local : {QStringLiteral("0"), QStringLiteral("1")}) {
        auto* shortcut = new DirectSh;
        shortcut->setParameter(QStringLiteral("name"), QStringLiteral("login ") + local);
        shortcut->setParameter(QStringLiteral("local"), local);
        shortcut->setParameter(QStringLiteral("keepPassword"), QStringLiteral("1"));
        shortcut->setParameter(QStringLiteral("password"), QStringLiteral("s3cr3t-pw"));
        config.insert(shortcut);
    }
    QVERIFY(config.save());
    const QByteArray file = readAll(m_Etc->filePath(ShortcutConfig::fileName()));
    QVERIFY(file.contains("login 0"));
    QVERIFY(!file.contains("s3cr3t-pw"));
    QVERIFY(!file.contains("password="));
    const QString settings = settingsText();
    QVERIFY(settings.contains(QStringLiteral("keepPassword")));
    QVERIFY(!settings.contains(QStringLiteral("s3cr3t-pw")));
}

void TestShortcutConfig::parameters()
{
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    ShortcutConfig config;
    QCOMPARE(config.getParameter(QStringLiteral("userImagePath")), QStringLiteral("../pics/"));
    QCOMPARE(config.getParameter(QStringLiteral("icon")), QString());
    QVERIFY(!QFile::exists(path));
    config.setParameter(QStringLiteral("icon"), QStringLiteral("/a.png"));
    QCOMPARE(readAll(path), QByteArray("<tvl>\n <Applications/>\n <Parameters>\n  <Parameter name=\"icon\" "
                                       "value=\"/a.png\"/>\n </Parameters>\n</tvl>\n"));
}

QTEST_MAIN(TestShortcutConfig)
#include "tst_shortcutconfig.moc"
