/*
 * Tests ShortcutConfig, which gathers shared shortcuts from an XML file in a temporary etc
 * directory and per-user shortcuts from the AppSettings store, then writes each kind back to where
 * it came from. A typical test writes a file with writeAll, builds a ShortcutConfig and inspects
 * it through find, names, connectionStrings and getParameter. It then calls save() and compares
 * the file's bytes or the store's entries. init gives every test a new TemporaryEtc and an emptied
 * store, so no test sees another's file or settings. The cases cover these rules: unchanged shared
 * data is never rewritten, content the client does not understand survives a rewrite, a save that
 * cannot be kept leaves the file untouched, and passwords reach neither place.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/AppSettings.h"
#include "core/settings/EtcFiles.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutConfig.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TemporaryEtc.h"

namespace {
// Fills the aggregate in member order. The defaults (no fields, once false) match what reading
// yields for a rule without field or once attributes, so read rules compare equal to these.
ConnectionString rule(const QString& expected, int action, const QStringList& fields = {}, bool once = false)
{
    return {expected, action, fields, once};
}

// Collects the rules addDefaultConnectionStrings appends to an empty list. reading() compares a
// shortcut's first three rules against this, and 5 rules = these plus two legacy ones, so it
// expects exactly three.
ConnectionStrings defaultRules()
{
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    return rules;
}

// Names come in the order config.shortcuts() yields them, so every QCOMPARE on this list checks
// order as well as membership.
QStringList names(const ShortcutConfig& config)
{
    QStringList result;
    for (const Shortcut* shortcut : config.shortcuts())
        result.append(shortcut->name());
    return result;
}

// Adds name/value pairs the client keeps without interpreting (such as timeout="30"). Expected
// rules then compare equal to rules read back with those extras. The rule is taken by value, so
// the caller's copy is untouched.
ConnectionString withExtras(ConnectionString rule, const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [name, value] : values)
        rule.extras.values.append({name, value});
    return rule;
}

// A shared file as a site keeps it: a declaration, comments, a shortcut of a
// type this client does not know, elements and attributes it does not know,
// rules numbered from 1 and one that cannot be placed.
const QByteArray richSample = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!--shared shortcuts of the site-->\n"
                              "<tvl>\n"
                              " <Applications>\n"
                              "  <Application name=\"commented\" connecType=\"direct\" host=\"srv\">\n"
                              "   <!--rules as the terminal team wrote them-->\n"
                              "   <ConnectionStrings>\n"
                              "    <ConnectionString expected=\"login:\" action=\"7\" timeout=\"30\" position=\"0\"/>\n"
                              "    <ConnectionString expected=\"never\" action=\"6\" position=\"-1\"/>\n"
                              "    <ConnectionString expected=\"$ \" action=\"4\" position=\"1\"/>\n"
                              "   </ConnectionStrings>\n"
                              "   <Note author=\"ops\">ask Anna before changing</Note>\n"
                              "  </Application>\n"
                              "  <Application name=\"from one\" connecType=\"direct\">\n"
                              "   <ConnectionStrings>\n"
                              "    <ConnectionString expected=\"password:\" action=\"3\" position=\"1\"/>\n"
                              "    <ConnectionString expected=\"last login:\" action=\"4\" position=\"2\"/>\n"
                              "    <ConnectionString expected=\"incorrect\" action=\"11\" position=\"3\"/>\n"
                              "   </ConnectionStrings>\n"
                              "  </Application>\n"
                              "  <Application name=\"remote\" connecType=\"rlogin\" host=\"old\"/>\n"
                              "  <Application name=\"web\" connecType=\"http\" url=\"https://as/app\"/>\n"
                              " </Applications>\n"
                              " <Hosts>\n"
                              "  <Host name=\"srv\"/>\n"
                              " </Hosts>\n"
                              " <Parameters>\n"
                              "  <Parameter name=\"theme\" value=\"dark\" scope=\"site\"/>\n"
                              "  <Parameter name=\"userImagePath\" value=\"/srv/pics\"/>\n"
                              " </Parameters>\n"
                              "</tvl>\n";

// Each Application here covers one reading case. connecType is spelled direct, DIRECT, Direct and
// LOCAL, and reading() expects these lowercased. "lower" uses the legacy loginOk/passQuery
// attributes instead of rules. "ordered" has a field gap, a once flag, a missing position and a
// position past the end. "odd" has a type the client does not list. Parameters precede
// Applications so that roundTrip can check the order is kept.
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

// Each private slot is a test function; Qt Test calls init before and cleanup after every one of
// them. m_Home lives for the whole run and holds the settings files, while m_Etc is rebuilt per
// test.
class TestShortcutConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void reading();
    void roundTrip();
    void unknownContentKept_data();
    void unknownContentKept();
    void writtenOnlyWhenChanged();
    void changedMeanwhileNotOverwritten();
    void unwritableValuesRefused_data();
    void unwritableValuesRefused();
    void readOnlySharedFile();
    void readOnlyForOrdinaryUser();
    void unreadableFileExplained_data();
    void unreadableFileExplained();
    void perUserEntriesKept();
    void perUserRenameMovesEverything();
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
    // Runs once before any test. QSettings on Unix follows XDG_CONFIG_HOME, so a store built on it
    // writes inside m_Home rather than the real home, where settingsText can scan it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestShortcutConfig::init()
{
    // A new etc directory per test, so each test starts without a shared file; parameters() relies
    // on the file not existing yet.
    m_Etc = std::make_unique<TemporaryEtc>();
    // Clearing and then syncing removes entries left by an earlier test from memory and from disk,
    // so per-user name lists start empty.
    AppSettings::instance()->clear();
    AppSettings::instance()->sync();
}

void TestShortcutConfig::cleanup()
{
    // Drops this test's etc directory; the next init makes a new one.
    m_Etc.reset();
}

QString TestShortcutConfig::settingsText() const
{
    // Sync first, or entries still held in memory would be missing from the files read below.
    AppSettings::instance()->sync();
    QString text;
    // Every file under m_Home is concatenated, whatever its name or format. passwordsNeverStored
    // can then search for the password text without knowing where the store keeps it.
    QDirIterator files(m_Home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        text += QString::fromUtf8(readAll(files.next()));
    return text;
}

void TestShortcutConfig::reading()
{
    writeAll(m_Etc->filePath(ShortcutConfig::fileName()), sample);
    const ShortcutConfig config;
    // "odd" (telnet) is missing because its type is not one the client builds; the rest keep file
    // order.
    QCOMPARE(names(config), QStringList({"lower", "empty rules", "ordered", "web", "prog"}));
    QVERIFY(!config.isReadOnly());

    const Shortcut* lower = config.find(QStringLiteral("lower"));
    // Written as "direct" in the file and read back unchanged; the mixed-case types are checked
    // further down.
    QCOMPARE(lower->type(), QStringLiteral("direct"));
    // No rules of its own: the defaults, then the legacy attributes as rules.
    ConnectionStrings expected = defaultRules();
    const ConnectionStrings rules = lower->connectionStrings();
    QCOMPARE(rules.mid(0, 3), expected);
    // 3 defaults + 2 rules made from loginOk and passQuery = 5. Those two are checked with
    // contains, so their order is not pinned.
    QCOMPARE(rules.size(), 5);
    QVERIFY(rules.contains(rule(QStringLiteral("$ "), ConnectionString::SendCommand)));
    QVERIFY(rules.contains(rule(QStringLiteral("Password:"), ConnectionString::SendPassword)));
    // Once turned into rules, the legacy attributes no longer appear as parameters.
    QVERIFY(!lower->parameters().contains(QStringLiteral("loginOk")));
    QVERIFY(!lower->parameters().contains(QStringLiteral("passQuery")));
    // A shortcut read from the shared file reports local "0"; the per-user tests set "1".
    QCOMPARE(lower->parameter(QStringLiteral("local")), QStringLiteral("0"));

    // An explicit but empty ConnectionStrings element yields no rules. "lower", which has no such
    // element, gets the defaults instead.
    QVERIFY(config.find(QStringLiteral("empty rules"))->connectionStrings().isEmpty());
    // A position past the rules read so far appends the rule instead of dropping it.
    QCOMPARE(config.find(QStringLiteral("ordered"))->connectionStrings(),
             ConnectionStrings({rule("first", 6), rule("a", 1), rule("b", 2, {"x", "z"}), rule("c", 5, {}, true),
                                rule("dropped", 7)}));
    QCOMPARE(config.find(QStringLiteral("web"))->type(), QStringLiteral("http"));
    QCOMPARE(config.find(QStringLiteral("prog"))->type(), QStringLiteral("local"));
    QCOMPARE(config.getParameter(QStringLiteral("userImagePath")), QStringLiteral("/srv/pics"));
    // Not in the file, so the built-in default comes back.
    QCOMPARE(config.getParameter(QStringLiteral("internalImagePath")), QStringLiteral("../pics/"));
}

void TestShortcutConfig::roundTrip()
{
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, sample);
    QByteArray saved;
    {
        ShortcutConfig config;
        // Nothing shared changed: the file stays as it is.
        QVERIFY(config.save());
        QCOMPARE(readAll(path), sample);
        // setParameter writes the shared file itself, without save(); the bytes after this call
        // become the reference.
        config.setParameter(QStringLiteral("icon"), QStringLiteral("/a.png"));
        saved = readAll(path);
        // A save after that write has nothing more to change, so the bytes stay as they are.
        QVERIFY(config.save());
        QCOMPARE(readAll(path), saved);
    }
    // What was written reads back to the same shortcuts and the same bytes.
    ShortcutConfig again;
    QCOMPARE(names(again), QStringList({"lower", "empty rules", "ordered", "web", "prog"}));
    QCOMPARE(again.find(QStringLiteral("ordered"))->connectionStrings().size(), 5);
    // Setting another value and then the first one again must leave the file byte-identical to the
    // reference. Rewriting is deterministic for the same data.
    again.setParameter(QStringLiteral("icon"), QStringLiteral("/b.png"));
    again.setParameter(QStringLiteral("icon"), QStringLiteral("/a.png"));
    QCOMPARE(readAll(path), saved);
    // The rewrite keeps Parameters before Applications, where the sample had them.
    QVERIFY2(saved.startsWith("<tvl>\n <Parameters>\n  <Parameter name=\"userImagePath\" value=\"/srv/pics\"/>\n"),
             saved.constData());
    // Rules are rewritten in the order read, with once="0" spelled out and positions renumbered
    // 0..4: "first" gets 0, b gets 2, "dropped" gets 4.
    QVERIFY(saved.contains("connecType=\"direct\">\n   <ConnectionStrings>\n    <ConnectionString expected=\"first\" "
                           "action=\"6\" once=\"0\" position=\"0\"/>"));
    // The gap is gone on the way out too: the fields read from field1 and field3 are written as
    // field1 and field2.
    QVERIFY(saved.contains("<ConnectionString expected=\"b\" action=\"2\" field1=\"x\" field2=\"z\" once=\"0\" "
                           "position=\"2\"/>"));
    QVERIFY(saved.contains("<ConnectionString expected=\"dropped\" action=\"7\" once=\"0\" position=\"4\"/>"));
    // The shortcut of a type this client does not know is kept in its place.
    QVERIFY(saved.contains("  <Application exec=\"/bin/zre\" local=\"0\" name=\"prog\" connecType=\"local\"/>\n"
                           "  <Application name=\"odd\" connecType=\"telnet\"/>\n </Applications>"));
    QVERIFY(saved.endsWith(" </Applications>\n</tvl>\n"));
}

void TestShortcutConfig::unknownContentKept_data()
{
    // Three different edits, each followed by a save, to check that the untouched parts of
    // richSample survive every one of them.
    QTest::addColumn<QString>("change");
    QTest::newRow("duplicate of another shortcut") << "duplicate";
    QTest::newRow("per-user shortcut added") << "per user";
    QTest::newRow("parameter changed") << "parameter";
}

void TestShortcutConfig::unknownContentKept()
{
    QFETCH(QString, change);
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, richSample);
    {
        ShortcutConfig config;
        // "remote" is left out because its type (rlogin) is not one the client builds, yet it
        // stays in the file.
        QCOMPARE(names(config), QStringList({"commented", "from one", "web"}));
        if (change == QLatin1String("duplicate")) {
            // The copy is given a new name so the file then holds two http shortcuts, which makes
            // five Application elements instead of four.
            Shortcut* copy = Shortcut::createCopy(*config.find(QStringLiteral("web")), QStringLiteral("http"));
            copy->setParameter(QStringLiteral("name"), QStringLiteral("web (1)"));
            config.insert(copy);
        } else if (change == QLatin1String("per user")) {
            auto* mine = new LocalSh;
            mine->setParameter(QStringLiteral("name"), QStringLiteral("mine"));
            // local "1" makes this a per-user shortcut, so it must not add an Application element
            // to the file.
            mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
            config.insert(mine);
        } else {
            config.setParameter(QStringLiteral("userImagePath"), QStringLiteral("/new/pics"));
        }
        // QVERIFY2 prints the error text if the save is refused.
        QVERIFY2(config.save(), qPrintable(config.errorString()));
    }
    const QByteArray saved = readAll(path);
    // Everything this client does not use stands as it stood.
    for (const QByteArray& kept : {
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"),
             QByteArray("<!--shared shortcuts of the site-->"),
             QByteArray("<!--rules as the terminal team wrote them-->"),
             QByteArray("<Note author=\"ops\">ask Anna before changing</Note>"),
             QByteArray("timeout=\"30\""),
             QByteArray("<Application name=\"remote\" connecType=\"rlogin\" host=\"old\"/>"),
             QByteArray("<Hosts>\n  <Host name=\"srv\"/>\n </Hosts>"),
             QByteArray("<ConnectionString expected=\"never\" action=\"6\" position=\"-1\"/>"),
             QByteArray("<Parameter name=\"theme\" value=\"dark\" scope=\"site\"/>"),
         })
        QVERIFY2(saved.contains(kept), kept.constData());
    // richSample has four Application elements (commented, from one, remote, web); only the
    // duplicate adds one.
    QCOMPARE(saved.count("<Application "), change == QLatin1String("duplicate") ? 5 : 4);

    const ShortcutConfig again;
    // The rules behind a comment are the file's, not the defaults.
    QCOMPARE(again.find(QStringLiteral("commented"))->connectionStrings(),
             ConnectionStrings({withExtras(rule("login:", 7), {{"timeout", "30"}}), rule("$ ", 4)}));
    // Rules numbered from 1 keep their order.
    QCOMPARE(again.find(QStringLiteral("from one"))->connectionStrings(),
             ConnectionStrings({rule("password:", 3), rule("last login:", 4), rule("incorrect", 11)}));
    // A parameter with an attribute the client does not know is still read by name.
    QCOMPARE(again.getParameter(QStringLiteral("theme")), QStringLiteral("dark"));
    if (change == QLatin1String("parameter"))
        QVERIFY(saved.contains("<Parameter name=\"userImagePath\" value=\"/new/pics\"/>"));
}

void TestShortcutConfig::writtenOnlyWhenChanged()
{
    // Formatted by hand: a save that changes nothing shared leaves it alone,
    // and an edit rewrites it.
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, richSample);
    // The shared file is written by hand with a declaration and comments, so any rewrite would
    // show up in the byte comparison.
    ShortcutConfig config;
    auto* mine = new HttpSh;
    mine->setParameter(QStringLiteral("name"), QStringLiteral("mine"));
    // local "1" sends this shortcut to the store, so the shared file has no reason to change.
    mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
    config.insert(mine);
    QVERIFY(config.save());
    QCOMPARE(readAll(path), richSample);
    // A shared edit must rewrite the file, and the new url must appear in it.
    config.find(QStringLiteral("web"))->setParameter(QStringLiteral("url"), QStringLiteral("https://as/other"));
    QVERIFY(config.save());
    QVERIFY(readAll(path).contains("url=\"https://as/other\""));
}

void TestShortcutConfig::changedMeanwhileNotOverwritten()
{
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, sample);
    ShortcutConfig config;
    // Another client (or the administrator) changes the file meanwhile.
    QByteArray changed = sample;
    // The file on disk now differs from what the config read, while the config still holds the old
    // content.
    changed.replace("<Applications>", "<Applications>\n  <Application name=\"new\" connecType=\"local\"/>");
    writeAll(path, changed);
    config.find(QStringLiteral("web"))->setParameter(QStringLiteral("url"), QStringLiteral("https://as/other"));
    // The save is refused instead of replacing the other change. The message names the file in
    // native separators, and the file keeps the other writer's version.
    QVERIFY(!config.save());
    QVERIFY2(config.errorString().contains(QStringLiteral("changed by someone else")),
             qPrintable(config.errorString()));
    QVERIFY(config.errorString().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(readAll(path), changed);
}

void TestShortcutConfig::unwritableValuesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Two values XML cannot carry: an attribute name with a blank, and U+0001, a control character
    // that XML 1.0 does not allow.
    QTest::newRow("name with a blank") << "my key"
                                       << "x";
    QTest::newRow("control character") << "note" << QStringLiteral("a\x01b");
}

void TestShortcutConfig::unwritableValuesRefused()
{
    // Settings of the user's own may hold what XML cannot: made shared, such
    // a shortcut is refused rather than written into a file no one can read.
    QFETCH(QString, name);
    QFETCH(QString, value);
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, sample);
    ShortcutConfig config;
    auto* shared = new LocalSh;
    shared->setParameter(QStringLiteral("name"), QStringLiteral("shared"));
    // local "0" makes the shortcut shared, so its odd parameter has to go into the XML file.
    shared->setParameter(QStringLiteral("local"), QStringLiteral("0"));
    shared->setParameter(name, value);
    config.insert(shared);
    // The whole save is refused and the file keeps its previous bytes; nothing partial is written.
    QVERIFY(!config.save());
    QVERIFY2(config.errorString().contains(QStringLiteral("\"shared\" cannot be written")),
             qPrintable(config.errorString()));
    QCOMPARE(readAll(path), sample);
}

void TestShortcutConfig::readOnlySharedFile()
{
    // The administrator's file, write permission removed; the check is made
    // on the file (this test may run as the superuser).
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, sample);
    // Only read bits are left. The comment above explains why the check is on the file rather than
    // on an attempt to write.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        ShortcutConfig config;
        // A read-only file still loads; being read-only is not reported as a load error.
        QVERIFY(config.isReadOnly());
        QVERIFY(config.loadError().isEmpty());
        // The user's own copy of a shared shortcut goes to the settings store.
        Shortcut* copy = Shortcut::createCopy(*config.find(QStringLiteral("ordered")), QStringLiteral("direct"));
        copy->setParameter(QStringLiteral("name"), QStringLiteral("ordered (1)"));
        copy->setParameter(QStringLiteral("local"), QStringLiteral("1"));
        config.insert(copy);
        // The copy is per-user (local "1"), so it goes to the store and succeeds even though the
        // file cannot be written.
        QVERIFY2(config.save(), qPrintable(config.errorString()));
        // A shared change cannot be kept: said, and the file left alone.
        config.find(QStringLiteral("web"))->setParameter(QStringLiteral("url"), QStringLiteral("https://as/other"));
        QVERIFY(!config.save());
        QVERIFY2(config.errorString().contains(QStringLiteral("cannot be written")), qPrintable(config.errorString()));
    }
    QCOMPARE(readAll(path), sample);
    // The refused shared change produces no user copy of the shared file in the user directory
    // either.
    QVERIFY(!QFile::exists(EtcFiles::userDirectory() + ShortcutConfig::fileName()));
    QCOMPARE(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")), QStringList{"ordered (1)"});

    // What the administrator adds later shows beside the user's own.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QByteArray added = sample;
    added.replace("</Applications>", " <Application name=\"added\" connecType=\"local\"/>\n </Applications>");
    writeAll(path, added);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const ShortcutConfig again;
    // The per-user copy comes first, then the shared shortcuts in file order, with the
    // administrator's addition last.
    QCOMPARE(names(again), QStringList({"ordered (1)", "lower", "empty rules", "ordered", "web", "prog", "added"}));
    // The copy's rules survive the trip through the store and equal those of the shortcut it was
    // copied from.
    QCOMPARE(again.find(QStringLiteral("ordered (1)"))->connectionStrings(),
             again.find(QStringLiteral("ordered"))->connectionStrings());
}

void TestShortcutConfig::readOnlyForOrdinaryUser()
{
    // An ordinary user's run of readOnlySharedFile, beside this one, is the case itself: nothing is left to run.
    if (!OrdinaryUser::isSuperuser())
        return;
    QString output;
    // Run as superuser, this reruns readOnlySharedFile as an ordinary user and passes only if that
    // run passes; the run's output is shown on failure.
    QVERIFY2(OrdinaryUser::runTestFunction(QStringLiteral("readOnlySharedFile"), output), qPrintable(output));
}

void TestShortcutConfig::unreadableFileExplained_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // The malformed sample leaves Application unclosed, so the reason given names a line and a
    // column.
    QTest::newRow("malformed") << QByteArray("<tvl>\n <Applications>\n  <Application name=\"a\">\n</tvl>\n")
                               << "line 4, column 6: ";
    QTest::newRow("foreign root") << QByteArray("<config/>\n") << "its root element is \"config\", not \"tvl\"";
    // 300 nested elements go past the 256-level limit named in the reason.
    QTest::newRow("too deep") << QByteArray("<tvl>") + QByteArray("<a>").repeated(300) << "nest more than 256 levels";
}

void TestShortcutConfig::unreadableFileExplained()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    writeAll(path, content);
    // Loading logs a warning. Qt Test also fails the test if the expected message is never
    // emitted, so this line checks that the warning is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    const ShortcutConfig config;
    // The error starts with the file in native separators, followed by the parenthesised reason
    // checked below.
    QVERIFY2(config.loadError().startsWith(QDir::toNativeSeparators(path) + QStringLiteral(" could not be read (")),
             qPrintable(config.loadError()));
    QVERIFY2(config.loadError().contains(reason), qPrintable(config.loadError()));
}

void TestShortcutConfig::perUserEntriesKept()
{
    AppSettings* store = AppSettings::instance();
    // Besides known shortcuts, the store holds an unknown type (remote), an Env subgroup and a
    // rule extra (timeout). All of these must survive a save that adds an unrelated shortcut.
    const QList<std::pair<QString, QString>> stored = {
        {"/Shortcuts/remote/connecType", "rlogin"},
        {"/Shortcuts/remote/host", "old"},
        {"/Shortcuts/prog/connecType", "local"},
        {"/Shortcuts/prog/exec", "/bin/zre"},
        {"/Shortcuts/prog/Env/PATH", "/opt/zre/bin"},
        {"/Shortcuts/login/connecType", "direct"},
        {"/Shortcuts/login/ConnectionStrings/0/expected", "login:"},
        {"/Shortcuts/login/ConnectionStrings/0/action", "7"},
        {"/Shortcuts/login/ConnectionStrings/0/field1", "anna"},
        {"/Shortcuts/login/ConnectionStrings/0/once", "true"},
        {"/Shortcuts/login/ConnectionStrings/0/timeout", "30"},
    };
    for (const auto& [key, value] : stored)
        store->writeEntry(key, value);
    {
        ShortcutConfig config;
        // "remote" is not listed because rlogin is not a type the client builds, yet its entries
        // must still stay.
        QCOMPARE(names(config), QStringList({"login", "prog"}));
        auto* mine = new HttpSh;
        mine->setParameter(QStringLiteral("name"), QStringLiteral("mine"));
        mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
        config.insert(mine);
        QVERIFY2(config.save(), qPrintable(config.errorString()));
    }
    // Every entry written before is read back unchanged after the save.
    for (const auto& [key, value] : stored)
        QCOMPARE(store->readEntry(key), value);
    // A rule with one field has one field.
    for (const char* absent :
         {"/Shortcuts/login/ConnectionStrings/0/field2", "/Shortcuts/login/ConnectionStrings/0/field3"})
        QVERIFY2(!store->contains(QString::fromLatin1(absent)), absent);
    const ShortcutConfig again;
    QCOMPARE(names(again), QStringList({"login", "mine", "prog"}));
    QCOMPARE(again.find(QStringLiteral("login"))->connectionStrings(),
             ConnectionStrings({withExtras(rule("login:", 7, {"anna"}, true), {{"timeout", "30"}})}));
}

void TestShortcutConfig::perUserRenameMovesEverything()
{
    AppSettings* store = AppSettings::instance();
    store->writeEntry(QStringLiteral("/Shortcuts/prog/connecType"), QStringLiteral("local"));
    store->writeEntry(QStringLiteral("/Shortcuts/prog/Env/PATH"), QStringLiteral("/opt/zre/bin"));
    {
        ShortcutConfig config;
        // Renaming through the name parameter has to move the shortcut's whole group in the store.
        config.find(QStringLiteral("prog"))->setParameter(QStringLiteral("name"), QStringLiteral("renamed"));
        QVERIFY(config.save());
    }
    // Only the new name remains, and the Env subgroup moved with it.
    QCOMPARE(store->subkeyList(QStringLiteral("/Shortcuts")), QStringList{"renamed"});
    QCOMPARE(store->readEntry(QStringLiteral("/Shortcuts/renamed/Env/PATH")), QStringLiteral("/opt/zre/bin"));
}

void TestShortcutConfig::unreadableFileKept_data()
{
    QTest::addColumn<QByteArray>("content");
    // Truncated XML: the elements are opened but never closed.
    QTest::newRow("malformed") << QByteArray("<tvl><Applications><Application name=\"a\" connecType=\"local\">");
    QTest::newRow("foreign root") << QByteArray("<config><Applications/></config>\n");
    // The length is given so the leading NUL bytes are kept; the char* constructor alone would
    // stop at the first NUL.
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
    // An unreadable shared file makes the config read-only, while the per-user shortcut still
    // loads.
    QVERIFY(config.isReadOnly());
    auto* added = new HttpSh;
    added->setParameter(QStringLiteral("name"), QStringLiteral("shared"));
    added->setParameter(QStringLiteral("local"), QStringLiteral("0"));
    config.insert(added);
    // A shared addition is refused rather than replacing the unreadable file with a new one.
    QVERIFY(!config.save());
    // setParameter, which otherwise writes the file at once, must leave it alone here too.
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
    // The flag is set across both the load and the save. The entries are checked only after it is
    // cleared.
    store->setIgnoreSettings(true);
    ShortcutConfig config;
    // "odd" (rlogin) is not listed, but its entry is checked below to still be in the store.
    QCOMPARE(names(config), QStringList{QStringLiteral("gone")});
    auto* mine = new DirectSh;
    mine->setParameter(QStringLiteral("name"), QStringLiteral("mine"));
    mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
    mine->setParameter(QStringLiteral("host"), QStringLiteral("srv"));
    mine->setConnectionStrings({rule("login:", 7, {"anna"}, true)});
    config.insert(mine);
    Shortcut* gone = config.find(QStringLiteral("gone"));
    // take removes the shortcut from the config without deleting it, so the test deletes it
    // itself.
    config.take(gone);
    delete gone;
    QVERIFY(config.save());
    // save() leaves the flag as the caller set it.
    QVERIFY(store->ignoreSettings());
    store->setIgnoreSettings(false);
    QCOMPARE(store->readEntry(QStringLiteral("/Shortcuts/mine/host")), QStringLiteral("srv"));
    // Fields the rule does not have are not written.
    QVERIFY(!store->contains(QStringLiteral("/Shortcuts/mine/ConnectionStrings/0/field2")));
    // An entry of a type this client does not know stays.
    QCOMPARE(store->readEntry(QStringLiteral("/Shortcuts/odd/connecType")), QStringLiteral("rlogin"));
    // A per-user shortcut never reaches the shared file.
    QVERIFY(!readAll(m_Etc->filePath(ShortcutConfig::fileName())).contains("mine"));

    // A name with the store's separators stays one shortcut.
    auto* odd = new LocalSh;
    // Slash and backslash are QSettings key separators, and %2F looks like an escaped slash. The
    // name must still come back as one shortcut spelled exactly as given.
    odd->setParameter(QStringLiteral("name"), QStringLiteral("a/b\\c %2F"));
    odd->setParameter(QStringLiteral("local"), QStringLiteral("1"));
    config.insert(odd);
    QVERIFY(config.save());

    const ShortcutConfig again;
    // "gone" was removed from the store by the earlier save.
    QCOMPARE(names(again), QStringList({"a/b\\c %2F", "mine"}));
    const Shortcut* read = again.find(QStringLiteral("mine"));
    QVERIFY(read);
    QCOMPARE(read->parameter(QStringLiteral("local")), QStringLiteral("1"));
    QCOMPARE(read->connectionStrings().first().expected, QStringLiteral("login:"));
    QCOMPARE(read->connectionStrings().first().action, 7);
    // once survives the round trip, along with expected and action.
    QVERIFY(read->connectionStrings().first().once);
}

void TestShortcutConfig::perUserRulesInNumericOrder()
{
    ConnectionStrings rules;
    // Twelve rules stored under indexes 0..11. A text sort of those keys would put 10 and 11 right
    // after 1, so reading back in index order shows numeric ordering.
    for (int index = 0; index < 12; ++index)
        rules.append(rule(QStringLiteral("rule %1").arg(index), index % 12));
    {
        ShortcutConfig config;
        auto* mine = new DirectSh;
        mine->setParameter(QStringLiteral("name"), QStringLiteral("many"));
        mine->setParameter(QStringLiteral("local"), QStringLiteral("1"));
        mine->setConnectionStrings(rules);
        config.insert(mine);
        // The return value is not checked; the read-back order below is the check.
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
    // One shared (local "0") and one per-user (local "1") shortcut, both asking to keep the same
    // password.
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
    // The shared shortcut is in the file, but neither the password text nor a password attribute
    // is.
    QVERIFY(file.contains("login 0"));
    QVERIFY(!file.contains("s3cr3t-pw"));
    QVERIFY(!file.contains("password="));
    const QString settings = settingsText();
    // keepPassword is kept in the store, but the password itself is not.
    QVERIFY(settings.contains(QStringLiteral("keepPassword")));
    QVERIFY(!settings.contains(QStringLiteral("s3cr3t-pw")));
}

void TestShortcutConfig::parameters()
{
    const QString path = m_Etc->filePath(ShortcutConfig::fileName());
    ShortcutConfig config;
    // With no file, the built-in default is returned, and a parameter without a default comes back
    // empty.
    QCOMPARE(config.getParameter(QStringLiteral("userImagePath")), QStringLiteral("../pics/"));
    QCOMPARE(config.getParameter(QStringLiteral("icon")), QString());
    QVERIFY(!QFile::exists(path));
    // The first setParameter creates the file. A new file puts an empty Applications element
    // before Parameters, unlike the sample's order.
    config.setParameter(QStringLiteral("icon"), QStringLiteral("/a.png"));
    QCOMPARE(readAll(path), QByteArray("<tvl>\n <Applications/>\n <Parameters>\n  <Parameter name=\"icon\" "
                                       "value=\"/a.png\"/>\n </Parameters>\n</tvl>\n"));
}

// QTEST_MAIN provides main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestShortcutConfig)
#include "tst_shortcutconfig.moc"
