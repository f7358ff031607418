/*
 * Tests the per-user settings store behind AppSettings. Each test starts from an emptied file and
 * seeds it through a plain QSettings opened on the same file. It then makes a fresh AppSettings
 * singleton with a chosen ignore flag and checks what the store reads, writes, lists and removes.
 * Under the flag, plain reads give the default and plain writes fail, while forced calls, the list
 * calls and the tested removals still act. Further tests cover key-part escaping, saving deferred
 * to the event loop or to destroy(), and the permission bits of the store's folder and file.
 */
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/AppSettings.h"
#include "core/settings/NodeSettings.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
// What is stored, seen past the store.
QSettings storage()
{
    // The organization and application names must match the ones AppSettings opens, so this object
    // reaches the very file that storedInPerUserFile locates under the temporary directory.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvel Development Tools"),
                     QStringLiteral("KESTREL"));
}

void store(const QString& key, const QVariant& value)
{
    // The QSettings is saved when it goes out of scope at the end of this function, so the value
    // is in the file before any store made afterwards.
    QSettings settings = storage();
    settings.setValue(key, value);
}

// The bytes of the store's file as they stand on disk (read past QSettings,
// whose objects of one file share what waits to be saved).
QByteArray fileText()
{
    // QFile sees only what is saved. An absent or unreadable file gives empty bytes, which
    // savedWhenDestroyed and savedFromEventLoop read as "not saved yet".
    QFile file(AppSettings::instance()->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of a path, -1 when there is nothing.
int modeOf(const QString& path)
{
    struct stat status
    {};
    // lstat does not follow a symlink, and the mask 07777 keeps the permission, setuid, setgid and
    // sticky bits while dropping the file type, so a regular file with st_mode 0100600 gives 0600.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// A store made now, with the given ignore flag in force.
AppSettings* freshStore(bool ignore)
{
    // Destroying first makes instance() build a new store. The flag is set after construction, so
    // the value stored in the file matters only to tests that call instance() directly.
    AppSettings::destroy();
    AppSettings* settings = AppSettings::instance();
    settings->setIgnoreSettings(ignore);
    return settings;
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void storedInPerUserFile();
    void ignoreFlagReadOnce_data();
    void ignoreFlagReadOnce();
    void readEntry_data();
    void readEntry();
    void writeEntry_data();
    void writeEntry();
    void valuesFollowTheSameRule();
    void listsIgnoreTheFlag();
    void removeEntryKeepsKeysBelow();
    void removeTree();
    void removeAll_data();
    void removeAll();
    void emptyKeyRemovesNothing();
    void keyParts_data();
    void keyParts();
    void savedFromEventLoop();
    void savedWhenDestroyed();
    void storeIsTheUsersAlone_data();
    void storeIsTheUsersAlone();

private:
    // Serves as the config home for the whole run and is deleted with the test object.
    QTemporaryDir m_ConfigDir;
};

void TestSettings::initTestCase()
{
    QVERIFY(m_ConfigDir.isValid());
    // Never the user's real settings.
    qputenv("XDG_CONFIG_HOME", m_ConfigDir.path().toLocal8Bit());
    // Both the environment and QSettings' own native-format path point at the temporary directory,
    // so the expected file name in storedInPerUserFile is built from m_ConfigDir.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_ConfigDir.path());
}

void TestSettings::init()
{
    // Destroying comes before clear() because destroying saves pending writes (see
    // savedWhenDestroyed), which would otherwise reach the file after it was emptied.
    AppSettings::destroy();
    QSettings settings = storage();
    settings.clear();
}

void TestSettings::cleanupTestCase()
{
    // The singleton is saved and gone before m_ConfigDir removes its directory.
    AppSettings::destroy();
}

void TestSettings::storedInPerUserFile()
{
    QVERIFY(freshStore(false)->writeEntry(QStringLiteral("/Application/app/x"), QStringLiteral("1")));
    QCOMPARE(AppSettings::instance()->fileName(),
             m_ConfigDir.filePath(QStringLiteral("Tarvel Development Tools/KESTREL.conf")));
    // QSettings treats a leading slash as absent, so the key written as "/Application/app/x" reads
    // back as "Application/app/x".
    QCOMPARE(storage().value(QStringLiteral("Application/app/x")).toString(), QStringLiteral("1"));
}

void TestSettings::ignoreFlagReadOnce_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("ignore");
    // Expected flag per row: unset gives false, a stored true gives true, and a stored false gives
    // false.
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

void TestSettings::ignoreFlagReadOnce()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, ignore);
    // The "absent" row leaves the key out entirely, since init() cleared the file.
    if (stored.isValid())
        store(QStringLiteral("/ignoreSettings"), stored);
    // init() destroyed the singleton, so this call creates it and it reads the flag now.
    QCOMPARE(AppSettings::instance()->ignoreSettings(), ignore);
    // Flipping the stored flag and syncing must not change the answer, which shows the flag is
    // read once when the store is created, not on each call or on sync.
    store(QStringLiteral("/ignoreSettings"), !ignore);
    AppSettings::instance()->sync();
    QCOMPARE(AppSettings::instance()->ignoreSettings(), ignore);
}

void TestSettings::readEntry_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    // The rule under test is that the ignore flag hides a stored value unless force is set, while
    // an absent key gives the default with found false whatever the flags. For example, "stored,
    // ignored" returns "default", but adding force returns "kept".
    QTest::newRow("stored") << true << false << false << "kept" << true;
    QTest::newRow("stored, forced") << true << false << true << "kept" << true;
    QTest::newRow("stored, ignored") << true << true << false << "default" << false;
    QTest::newRow("stored, ignored, forced") << true << true << true << "kept" << true;
    QTest::newRow("absent") << false << false << false << "default" << false;
    QTest::newRow("absent, ignored, forced") << false << true << true << "default" << false;
}

void TestSettings::readEntry()
{
    QFETCH(bool, stored);
    QFETCH(bool, ignore);
    QFETCH(bool, force);
    QFETCH(QString, value);
    QFETCH(bool, ok);
    const QString key = QStringLiteral("/Forms/Versions/f1");
    if (stored)
        store(key, QStringLiteral("kept"));
    // found starts as the opposite of the expected result, so the comparison below proves
    // readEntry set it rather than leaving it alone.
    bool found = !ok;
    QCOMPARE(freshStore(ignore)->readEntry(key, QStringLiteral("default"), &found, force), value);
    QCOMPARE(found, ok);
}

void TestSettings::writeEntry_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("written");
    // Only the unforced write under the ignore flag is refused: it returns false and leaves the
    // file unchanged.
    QTest::newRow("plain") << false << false << true;
    QTest::newRow("forced") << false << true << true;
    QTest::newRow("ignored") << true << false << false;
    QTest::newRow("ignored, forced") << true << true << true;
}

void TestSettings::writeEntry()
{
    QFETCH(bool, ignore);
    QFETCH(bool, force);
    QFETCH(bool, written);
    const QString key = QStringLiteral("/Application/app/geometry");
    // "old" is seeded so that a refused write can be told apart from a write that stored nothing.
    store(key, QStringLiteral("old"));
    QCOMPARE(freshStore(ignore)->writeEntry(key, QStringLiteral("new"), force), written);
    QCOMPARE(storage().value(key).toString(), written ? QStringLiteral("new") : QStringLiteral("old"));
}

void TestSettings::valuesFollowTheSameRule()
{
    // readValue and writeValue follow the readEntry and writeEntry rule: under the flag, the
    // default 100 hides the stored 120 unless force is passed.
    store(QStringLiteral("/StartMenuTreeSizeX"), 120);
    AppSettings* settings = freshStore(true);
    QCOMPARE(settings->readValue(QStringLiteral("/StartMenuTreeSizeX"), 100).toInt(), 100);
    QCOMPARE(settings->readValue(QStringLiteral("/StartMenuTreeSizeX"), 100, nullptr, true).toInt(), 120);
    // A refused writeValue returns false and leaves no key behind.
    QVERIFY(!settings->writeValue(QStringLiteral("/reverse"), true));
    QVERIFY(!storage().contains(QStringLiteral("/reverse")));
    QVERIFY(settings->writeValue(QStringLiteral("/reverse"), true, true));
    QCOMPARE(storage().value(QStringLiteral("/reverse")).toBool(), true);
}

void TestSettings::listsIgnoreTheFlag()
{
    // One direct value ("hidden") and two child groups are made, so subkeyList and entryList can
    // be told apart under the ignore flag.
    store(QStringLiteral("/Forms/Table Columns/f1/t1/width"), 10);
    store(QStringLiteral("/Forms/Table Columns/f1/t1/order"), 1);
    store(QStringLiteral("/Forms/Table Columns/f1/t2/width"), 20);
    store(QStringLiteral("/Forms/Table Columns/f1/hidden"), 0);
    AppSettings* settings = freshStore(true);
    // subkeyList gives only child groups, and entryList gives only the values directly under the
    // key. Both come back sorted, with "order" before "width".
    QCOMPARE(settings->subkeyList(QStringLiteral("/Forms/Table Columns/f1")),
             QStringList({QStringLiteral("t1"), QStringLiteral("t2")}));
    QCOMPARE(settings->entryList(QStringLiteral("/Forms/Table Columns/f1")), QStringList({QStringLiteral("hidden")}));
    QCOMPARE(settings->entryList(QStringLiteral("/Forms/Table Columns/f1/t1")),
             QStringList({QStringLiteral("order"), QStringLiteral("width")}));
}

void TestSettings::removeEntryKeepsKeysBelow()
{
    store(QStringLiteral("/Shortcuts/a"), QStringLiteral("entry"));
    store(QStringLiteral("/Shortcuts/a/b"), QStringLiteral("below"));
    store(QStringLiteral("/Shortcuts/c"), QStringLiteral("other"));
    // removeEntry deletes only the value stored at the key itself, keeping the key below it and
    // its sibling. It succeeds even with the ignore flag on.
    QVERIFY(freshStore(true)->removeEntry(QStringLiteral("/Shortcuts/a")));
    const QSettings settings = storage();
    QVERIFY(!settings.contains(QStringLiteral("Shortcuts/a")));
    QCOMPARE(settings.value(QStringLiteral("Shortcuts/a/b")).toString(), QStringLiteral("below"));
    QCOMPARE(settings.value(QStringLiteral("Shortcuts/c")).toString(), QStringLiteral("other"));
}

void TestSettings::removeTree()
{
    store(QStringLiteral("/Forms/TextEdits/f1"), 1);
    store(QStringLiteral("/Forms/TextEdits/f1/w1/x"), 1);
    store(QStringLiteral("/Forms/TextEdits/f1/w1/deep/y"), 2);
    store(QStringLiteral("/Forms/TextEdits/f2/z"), 3);
    // removeTree deletes the key's own value and everything beneath it at any depth, leaving the
    // neighbouring f2 subtree untouched.
    freshStore(false)->removeTree(QStringLiteral("/Forms/TextEdits/f1"));
    const QSettings settings = storage();
    QCOMPARE(settings.allKeys(), QStringList({QStringLiteral("Forms/TextEdits/f2/z")}));
}

void TestSettings::removeAll_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::newRow("used") << false;
    QTest::newRow("ignored") << true;
}

void TestSettings::removeAll()
{
    QFETCH(bool, ignore);
    store(QStringLiteral("/Application/app/w1/x"), 1);
    store(QStringLiteral("/Application/app/w1/y"), 2);
    store(QStringLiteral("/Forms/Versions/f1"), QStringLiteral("v1"));
    store(QStringLiteral("/Shortcuts/s1/host"), QStringLiteral("h"));
    store(QStringLiteral("/ConnectionStrings/c1"), QStringLiteral("c"));
    store(QStringLiteral("/reverse"), true);
    // The flag is written to the file here and read by instance() below, since this test does not
    // use freshStore.
    store(QStringLiteral("/ignoreSettings"), ignore);
    AppSettings* settings = AppSettings::instance();
    QCOMPARE(settings->ignoreSettings(), ignore);
    // Both rows expect the same survivors: the Application and Forms groups are emptied, and
    // ConnectionStrings, Shortcuts and the top-level values stay.
    settings->removeAll();
    QStringList keys = storage().allKeys();
    // Sorted so the comparison does not depend on the order allKeys returns.
    keys.sort();
    QCOMPARE(keys, QStringList({QStringLiteral("ConnectionStrings/c1"), QStringLiteral("Shortcuts/s1/host"),
                                QStringLiteral("ignoreSettings"), QStringLiteral("reverse")}));
}

void TestSettings::emptyKeyRemovesNothing()
{
    store(QStringLiteral("/reverse"), true);
    AppSettings* settings = freshStore(false);
    // An empty key, "/" and "//" name nothing. removeEntry returns false and removeTree removes
    // nothing, so the top-level value "reverse" survives.
    QVERIFY(!settings->removeEntry(QString()));
    QVERIFY(!settings->removeEntry(QStringLiteral("/")));
    settings->removeTree(QStringLiteral("//"));
    QCOMPARE(storage().allKeys(), QStringList({QStringLiteral("reverse")}));
}

void TestSettings::keyParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keyPart");
    QTest::addColumn<QString>("escaped");
    // A key part must be non-empty and hold no slash or backslash. Escaping percent-encodes '/',
    // '\' and '%', so "50%" is a valid part yet escapes to "50%25". Dots and spaces pass through
    // unchanged.
    QTest::newRow("plain") << QStringLiteral("orders") << true << QStringLiteral("orders");
    QTest::newRow("dots and spaces") << QStringLiteral("f.t 1") << true << QStringLiteral("f.t 1");
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("slash") << QStringLiteral("/") << false << QStringLiteral("%2F");
    QTest::newRow("inner slash") << QStringLiteral("a/b") << false << QStringLiteral("a%2Fb");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false << QStringLiteral("a%5Cb");
    QTest::newRow("percent") << QStringLiteral("50%") << true << QStringLiteral("50%25");
}

void TestSettings::keyParts()
{
    QFETCH(QString, name);
    QFETCH(bool, keyPart);
    QFETCH(QString, escaped);
    QCOMPARE(NodeSettings::isKeyPart(name), keyPart);
    QCOMPARE(AppSettings::escapedKeyPart(name), escaped);
    // Escaping any non-empty name yields a valid key part. The empty name stays empty and is not
    // one.
    QCOMPARE(NodeSettings::isKeyPart(AppSettings::escapedKeyPart(name)), !name.isEmpty());
}

void TestSettings::savedFromEventLoop()
{
    AppSettings* settings = freshStore(false);
    // One hundred writes in a row, each accepted at once by writeEntry.
    for (int i = 0; i < 100; ++i)
        QVERIFY(settings->writeEntry(QStringLiteral("/Forms/Versions/f%1").arg(i), QStringLiteral("v")));
    // Not one rewrite of the file per write: the event loop saves them all.
    QVERIFY(!fileText().contains("f99"));
    // QTRY_VERIFY spins the event loop until the condition holds or its timeout passes, which
    // gives the deferred save a chance to run.
    QTRY_VERIFY(fileText().contains("f99"));
    // The first write is saved in the same pass as the last one.
    QVERIFY(fileText().contains("f0"));
}

void TestSettings::savedWhenDestroyed()
{
    QVERIFY(freshStore(false)->writeEntry(QStringLiteral("/Application/app/last"), QStringLiteral("1")));
    // Written but not yet saved. The check just below shows that destroy() saves before returning.
    QVERIFY(!fileText().contains("last"));
    AppSettings::destroy();
    QVERIFY(fileText().contains("last"));
    // destroy() is called again with no instance left.
    AppSettings::destroy();
}

// The store holds saved passwords. Under a umask of 022 its folder is made
// for the user alone, and so is its file, and saving keeps them so; looser
// ones left by an older client are taken back, stricter ones stay.
void TestSettings::storeIsTheUsersAlone_data()
{
    // -1: not there before.
    QTest::addColumn<int>("folderBefore");
    // Modes are in octal and are compared by the test body through modeOf.
    QTest::addColumn<int>("fileBefore");
    QTest::addColumn<int>("folderAfter");
    QTest::addColumn<int>("fileAfter");
    // Each row describes what is expected. New or looser modes come out as 0700 for the folder and
    // 0600 for the file, while the stricter 0500 and 0400 are kept as they are.
    QTest::newRow("new") << -1 << -1 << 0700 << 0600;
    QTest::newRow("new file in an older folder") << 0755 << -1 << 0700 << 0600;
    QTest::newRow("older, looser") << 0755 << 0644 << 0700 << 0600;
    QTest::newRow("stricter") << 0500 << 0400 << 0500 << 0400;
}

void TestSettings::storeIsTheUsersAlone()
{
    QFETCH(int, folderBefore);
    QFETCH(int, fileBefore);
    QFETCH(int, folderAfter);
    QFETCH(int, fileAfter);
    // With no instance, the next instance() creates the folder and file afresh.
    AppSettings::destroy();
    const QString folder = m_ConfigDir.filePath(QStringLiteral("Tarvel Development Tools"));
    const QString file = folder + QStringLiteral("/KESTREL.conf");
    // removeRecursively also returns true when the folder does not exist, which is the case in the
    // "new" row.
    QVERIFY(QDir(folder).removeRecursively());
    // A umask of 022 would give ordinary defaults of 0755 and 0644, so any tightening seen
    // afterwards comes from the store. The scope guard restores the old umask even when a QVERIFY
    // returns early.
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    // The file is made before the folder's mode is set, so that a read-only folder such as 0500
    // cannot block its creation.
    if (fileBefore >= 0) {
        QVERIFY(QDir().mkdir(folder));
        QFile older(file);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("[General]\nolder=1\n");
        older.close();
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileBefore)), 0);
    }
    if (folderBefore >= 0) {
        // mkpath also succeeds when the branch above has already made the folder.
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)), 0);
    }
    // A store its user made read-only takes nothing, and says so; root writes it all the same.
    const bool writable = ::geteuid() == 0 || fileBefore < 0 || (fileBefore & 0200) != 0;
    QCOMPARE(
        AppSettings::instance()->writeEntry(QStringLiteral("/hostPassword/pyx.test:443:anna"), QStringLiteral("5eed")),
        writable);
    // These modes are checked right after the write, before anything is saved.
    QCOMPARE(modeOf(folder), folderAfter);
    QCOMPARE(modeOf(file), fileAfter);
    // Destroying saves the store, and the modes are checked again after that save.
    AppSettings::destroy();
    // Saving keeps them the user's alone. (A file that its owner may not
    // write is saved by the superuser alone, and Qt gives it 0600.)
    QCOMPARE(modeOf(folder), folderAfter);
    // An exact mode is required only when the owner may write the file. Otherwise only the group
    // and other bits are checked, on the line below.
    if ((fileAfter & 0200) != 0)
        QCOMPARE(modeOf(file), fileAfter);
    QCOMPARE(modeOf(file) & 077, 0);
    // Saved, where its owner may write (the superuser may everywhere).
    if (::geteuid() == 0 || ((folderAfter & fileAfter & 0200) != 0))
        QVERIFY(fileText().contains("5eed"));
    // Content from the older file survives the save.
    if (fileBefore >= 0)
        QVERIFY(fileText().contains("older=1"));
    // The folder goes back to 0700 so that the next test's removeRecursively and the cleanup of
    // the temporary directory can delete entries inside a 0500 folder.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
