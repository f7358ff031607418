/*
 * Tests the monitor's file handling: the trusted-hosts XML list, module loading and name checks,
 * and a few path and local-encoding helpers. The hosts tests cover the list's text form, reading
 * it, saving it when a peer is trusted with "&Always", merging with changes other instances made
 * on disk, leaving an unreadable file untouched, replacing the file whole, and falling back to a
 * user directory when the etc directory cannot be written. Tests that build a Monitor first create
 * a ScriptedPrompter and a TestMonitorView, and most also create a TemporaryEtc. The authorize
 * helper answers the Monitor's prompt through the event loop. initTestCase runs before every test
 * and points the user config directory, the module log and the module directory at test locations,
 * so all tests share those settings.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "core/monitor/ModuleTable.h"
#include "core/monitor/Monitor.h"
#include "core/monitor/TrustedHostsFile.h"
#include "core/settings/EtcFiles.h"
#include "core/settings/LocalPaths.h"
#include "core/settings/XmlFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TestMonitorView.h"

namespace {
// The trusted-hosts file's name inside the etc directory; tests join it to TemporaryEtc or
// EtcFiles paths.
const QString hostsName = QStringLiteral("hosts.xml");
// A plain module name; the "absolute path" row shows its library on disk is "lib" + this + ".so"
// in KESTREL_TEST_MODULE_DIR.
const QString moduleName = QStringLiteral("kestrel_testmodule");

// Asks about a peer and waits for the answer: the box takes its turn from the event loop.
bool authorize(Monitor& monitor, const QString& peer)
{
    // Stays empty until the callback runs, which tells "no answer yet" apart from a refusal.
    std::optional<bool> decided;
    // The Monitor itself is passed as the context object of the callback.
    monitor.authorizeConnection(peer, false, &monitor, [&decided](bool authorised) { decided = authorised; });
    // Returns false on a 5-second timeout as well as on a refusal; thanks to &&, *decided is only
    // read once it holds a value.
    return QTest::qWaitFor([&decided] { return decided.has_value(); }, 5000) && *decided;
}
} // namespace

class TestMonitorFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void trustedHostsText();
    void trustedHostsFile_data();
    void trustedHostsFile();
    void alwaysSavedAtOnce();
    void mergedWithFileAsItStands_data();
    void mergedWithFileAsItStands();
    void unreadableFileNeverReplaced();
    void savedFileReplacedWhole();
    void etcFallback_data();
    void etcFallback();
    void etcDirectoryCreated();
    void modules();
    void moduleNames_data();
    void moduleNames();
    void networkPaths_data();
    void networkPaths();
    void writableAndReadable();
    void localBytes();

private:
    // Lives as long as the test object, so the paths put into the environment in initTestCase stay
    // valid for every test.
    QTemporaryDir m_Home;
};

void TestMonitorFiles::initTestCase()
{
    // The user's own files of the client go here, never into the real home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
    // The modules test reads this file and expects one "initialize" or "finalize" line per call,
    // so the test module writes its calls here.
    qputenv("KESTREL_TEST_MODULE_LOG", QFile::encodeName(m_Home.filePath(QStringLiteral("module.log"))));
    // Plain module names are looked up in the build's test module directory.
    ModuleTable::setDirectory(QStringLiteral(KESTREL_TEST_MODULE_DIR));
}

void TestMonitorFiles::trustedHostsText()
{
    // Each host becomes one <host IP="..."/> line, indented two spaces, inside <hosts> inside
    // <tvl>, in the order given, and every line ends with a newline.
    QCOMPARE(TrustedHostsFile::text({QStringLiteral("10.0.0.1"), QStringLiteral("::1")}),
             QByteArray("<tvl>\n <hosts>\n  <host IP=\"10.0.0.1\"/>\n  <host IP=\"::1\"/>\n </hosts>\n</tvl>\n"));
    // An empty list still gives a <hosts/> element.
    QCOMPARE(TrustedHostsFile::text({}), QByteArray("<tvl>\n <hosts/>\n</tvl>\n"));
}

void TestMonitorFiles::trustedHostsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<bool>("readable");
    // Rows give what is written to the etc hosts file (a null array writes no file), the hosts the
    // Monitor should then trust, and whether the file counts as readable, that is, whether no
    // warning is expected.
    QTest::newRow("valid") << QByteArray("<tvl><hosts><host IP=\"10.0.0.1\"/><host IP=\"10.0.0.2\"/></hosts></tvl>")
                           << QStringList{"10.0.0.1", "10.0.0.2"} << true;
    // Every <hosts> element is read, whatever its children are named: "b" comes from <peer>, while
    // "x" under <other> is ignored.
    QTest::newRow("any tag, every hosts")
        << QByteArray("<tvl><hosts><host IP=\"a\"/></hosts><other><host IP=\"x\"/></other>"
                      "<hosts><peer IP=\"b\"/></hosts></tvl>")
        << QStringList{"a", "b"} << true;
    // A host without IP is kept as an empty string rather than skipped.
    QTest::newRow("missing IP") << QByteArray("<tvl><hosts><host/><host IP=\"c\"/></hosts></tvl>")
                                << QStringList{"", "c"} << true;
    // A root other than <tvl> makes the whole file unreadable.
    QTest::newRow("foreign root") << QByteArray("<config><hosts><host IP=\"d\"/></hosts></config>") << QStringList{}
                                  << false;
    QTest::newRow("malformed") << QByteArray("<tvl><hosts><host IP=\"e\"></hosts>") << QStringList{} << false;
    QTest::newRow("empty file") << QByteArray("") << QStringList{} << false;
    // One byte over maxFileSize is refused even though the content is only spaces.
    QTest::newRow("too large") << QByteArray(TrustedHostsFile::maxFileSize + 1, ' ') << QStringList{} << false;
    // A missing file is readable and trusts nobody. The "empty file" row instead writes a non-null
    // empty array, which gives an existing zero-byte file that counts as unreadable.
    QTest::newRow("missing") << QByteArray() << QStringList{} << true;
}

void TestMonitorFiles::trustedHostsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, hosts);
    QFETCH(bool, readable);
    ScriptedPrompter prompter;
    TestMonitorView view;
    TemporaryEtc etc;
    const QString path = etc.filePath(hostsName);
    // isNull, not isEmpty, so the "empty file" row still writes a file.
    if (!content.isNull())
        writeAll(path, content);
    {
        // Registered before the Monitor is built, because its constructor reads the file and emits
        // the warning.
        if (!readable)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(path
                                                          + " could not be read: it stays as it is and no "
                                                            "peer is trusted"));
        // In its own scope, so anything the Monitor writes while it is destroyed is already on
        // disk at the checks below.
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        QCOMPARE(monitor.trustedHosts(), hosts);
    }
    // Nothing was trusted meanwhile: the file stays as it was, byte for byte.
    QCOMPARE(QFile::exists(path), !content.isNull());
    QCOMPARE(readAll(path), content.isNull() ? QByteArray() : content);
}

void TestMonitorFiles::alwaysSavedAtOnce()
{
    ScriptedPrompter prompter;
    TestMonitorView view;
    TemporaryEtc etc;
    Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
    prompter.answer(QStringLiteral("&Always"));
    QVERIFY(authorize(monitor, QStringLiteral("10.1.1.1")));
    // Saved with the answer, while the client still runs.
    QCOMPARE(readAll(etc.filePath(hostsName)), TrustedHostsFile::text({"10.1.1.1"}));
    prompter.answer(QStringLiteral("&Yes"));
    QVERIFY(authorize(monitor, QStringLiteral("10.2.2.2")));
    QCOMPARE(readAll(etc.filePath(hostsName)), TrustedHostsFile::text({"10.1.1.1"}));
}

void TestMonitorFiles::mergedWithFileAsItStands_data()
{
    QTest::addColumn<QStringList>("trusted");
    QTest::addColumn<QByteArray>("after");
    // The file as another instance leaves it after adding 10.0.0.9.
    const QByteArray byOthers = TrustedHostsFile::text({"10.0.0.1", "10.0.0.9"});
    QTest::newRow("nothing trusted") << QStringList{} << byOthers;
    // The new host is appended after what is on disk now, not after what the Monitor read when it
    // started.
    QTest::newRow("one trusted") << QStringList{"10.0.0.5"}
                                 << TrustedHostsFile::text({"10.0.0.1", "10.0.0.9", "10.0.0.5"});
    // A host that is already in the file is not added twice, so the bytes stay the same.
    QTest::newRow("already there") << QStringList{"10.0.0.9"} << byOthers;
}

void TestMonitorFiles::mergedWithFileAsItStands()
{
    QFETCH(QStringList, trusted);
    QFETCH(QByteArray, after);
    ScriptedPrompter prompter;
    TestMonitorView view;
    TemporaryEtc etc;
    const QString path = etc.filePath(hostsName);
    writeAll(path, TrustedHostsFile::text({"10.0.0.1"}));
    {
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        // Another instance of the same installation adds a host meanwhile.
        writeAll(path, TrustedHostsFile::text({"10.0.0.1", "10.0.0.9"}));
        for (const QString& host : std::as_const(trusted)) {
            prompter.answer(QStringLiteral("&Always"));
            QVERIFY(authorize(monitor, host));
        }
    }
    QCOMPARE(readAll(path), after);
}

void TestMonitorFiles::unreadableFileNeverReplaced()
{
    ScriptedPrompter prompter;
    TestMonitorView view;
    TemporaryEtc etc;
    const QString path = etc.filePath(hostsName);
    // The same malformed text as the "malformed" row: the <host> element is never closed.
    const QByteArray broken("<tvl><hosts><host IP=\"e\"></hosts>");
    writeAll(path, broken);
    {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(path + " could not be read: it stays as it is and no peer is trusted"));
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        prompter.answer(QStringLiteral("&Always"));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(path + " could not be read: the hosts trusted now are not saved"));
        QVERIFY(authorize(monitor, QStringLiteral("10.3.3.3")));
        // The host is trusted in memory even though it could not be saved.
        QCOMPARE(monitor.trustedHosts(), QStringList{"10.3.3.3"});
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(path + " could not be read: the hosts trusted now are not saved"));
    }
    QCOMPARE(readAll(path), broken);
}

void TestMonitorFiles::savedFileReplacedWhole()
{
    // The new text is written beside the file and renamed over it once
    // whole: whoever reads the old file meanwhile reads it whole, and the
    // old bytes are never rewritten in place.
    QTemporaryDir directory;
    const QString path = directory.filePath(hostsName);
    const QByteArray before = TrustedHostsFile::text({"10.0.0.1"});
    const QByteArray after = TrustedHostsFile::text({"10.0.0.1", "10.0.0.2"});
    writeAll(path, before);
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    // The save happens while reader still holds the old file open.
    QVERIFY(XmlFile::save(path, after));
    QCOMPARE(reader.readAll(), before);
    QCOMPARE(readAll(path), after);
    // No temporary file, hidden or not, is left in the directory.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{hostsName});
}

void TestMonitorFiles::etcFallback_data()
{
    QTest::addColumn<bool>("etcWritable");
    QTest::newRow("etc writable") << true;
    QTest::newRow("etc read-only") << false;
}

void TestMonitorFiles::etcFallback()
{
    QFETCH(bool, etcWritable);
    QTemporaryDir root;
    // A directory below a plain file can never be written, whoever runs the test.
    writeAll(root.filePath(QStringLiteral("file")), "x");
    const QString etc = etcWritable ? root.filePath(QStringLiteral("etc")) : root.filePath(QStringLiteral("file/etc"));
    EtcFiles::setDirectory(etc);
    // The user directory is joined without a separator, so it is expected to end with one.
    const QString own = EtcFiles::userDirectory() + hostsName;
    // Rows share the temporary config home, so a copy left by an earlier row is removed first.
    QFile::remove(own);
    ScriptedPrompter prompter;
    TestMonitorView view;
    {
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        prompter.answer(QStringLiteral("&Always"));
        QVERIFY(authorize(monitor, QStringLiteral("10.9.8.7")));
    }
    // In the read-only case the host goes to the user's own copy.
    const QString written = etcWritable ? etc + QLatin1Char('/') + hostsName : own;
    QCOMPARE(readAll(written), TrustedHostsFile::text({"10.9.8.7"}));
    QCOMPARE(QFile::exists(own), !etcWritable);
    {
        // Read back from where it went.
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        QCOMPARE(monitor.trustedHosts(), QStringList{"10.9.8.7"});
    }
    QFile::remove(own);
    // An empty path resets the directory for the tests that follow.
    EtcFiles::setDirectory(QString());
}

void TestMonitorFiles::etcDirectoryCreated()
{
    QTemporaryDir root;
    // Two levels are missing; building the Monitor creates both of them.
    const QString etc = root.filePath(QStringLiteral("missing/etc"));
    EtcFiles::setDirectory(etc);
    ScriptedPrompter prompter;
    TestMonitorView view;
    {
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        QVERIFY(QFileInfo(etc).isDir());
    }
    // Nothing was trusted: no hosts file is made.
    QVERIFY(!QFile::exists(etc + QStringLiteral("/hosts.xml")));
    EtcFiles::setDirectory(QString());
}

void TestMonitorFiles::modules()
{
    const QString log = qEnvironmentVariable("KESTREL_TEST_MODULE_LOG");
    // Clears the log so it holds only this test's calls.
    QFile::remove(log);
    ScriptedPrompter prompter;
    TestMonitorView view;
    TemporaryEtc etc;
    {
        Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
        Module* module = monitor.loadModule(moduleName);
        QVERIFY(module);
        // Loading again returns the same pointer and does not initialize again; the log still has
        // one line.
        QCOMPARE(monitor.loadModule(moduleName), module);
        QVERIFY(monitor.isModuleLoaded(moduleName));
        QCOMPARE(readAll(log), QByteArray("initialize\n"));

        QVERIFY(monitor.unloadModule(moduleName));
        QVERIFY(!monitor.isModuleLoaded(moduleName));
        // Unloading a module that is not loaded returns false and logs nothing.
        QVERIFY(!monitor.unloadModule(moduleName));
        QCOMPARE(readAll(log), QByteArray("initialize\nfinalize\n"));

        // Still loaded when the Monitor ends: finalized then.
        QVERIFY(monitor.loadModule(moduleName));
    }
    QCOMPARE(readAll(log), QByteArray("initialize\nfinalize\ninitialize\nfinalize\n"));
}

void TestMonitorFiles::moduleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("loads");
    QTest::newRow("plain") << moduleName << true << true;
    // zlib and the toolkit are installed with the client: the system's library search finds them, but they are no
    // modules.
    QTest::newRow("system library") << "z" << true << false;
    QTest::newRow("the toolkit's library") << "Qt6Core" << true << false;
    QTest::newRow("nowhere") << "kestrel_no_such_module" << true << false;
    // A separator or a file name makes a name not plain, and it does not load even where the file
    // exists, as in the "absolute path" row.
    QTest::newRow("relative path") << "../core/" + moduleName << false << false;
    QTest::newRow("absolute path") << QStringLiteral(KESTREL_TEST_MODULE_DIR "/libkestrel_testmodule.so") << false
                                   << false;
    QTest::newRow("system path") << QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so") << false << false;
    QTest::newRow("file name") << "lib" + moduleName + ".so" << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("blank") << "kestrel testmodule" << false << false;
    // Only ASCII letters and digits count: é and the Arabic-Indic digit three make a name not
    // plain, while the underscore is allowed.
    QTest::newRow("letter outside ASCII") << QStringLiteral("kestrel_t\u00e9st") << false << false;
    QTest::newRow("digit outside ASCII") << QStringLiteral("kestrel_\u0663") << false << false;
}

void TestMonitorFiles::moduleNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QFETCH(bool, loads);
    // isPlainName is checked on its own, because a plain name can still fail to load ("nowhere").
    QCOMPARE(ModuleTable::isPlainName(name), plain);
    ModuleTable table;
    QCOMPARE(table.load(name) != nullptr, loads);
    // A failed load leaves nothing marked as loaded.
    QCOMPARE(table.isLoaded(name), loads);
}

void TestMonitorFiles::networkPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("network");
    // Two leading separators of either kind mark a network path; a single one does not.
    QTest::newRow("backslashes") << "\\\\server\\share\\file" << true;
    QTest::newRow("slashes") << "//server/share/file" << true;
    QTest::newRow("absolute") << "/home/user/file" << false;
    QTest::newRow("relative") << "share/file" << false;
    QTest::newRow("one backslash") << "\\server" << false;
}

void TestMonitorFiles::networkPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, network);
    QCOMPARE(isNetworkPath(path), network);
}

void TestMonitorFiles::writableAndReadable()
{
    QTemporaryDir root;
    const QString existing = root.filePath(QStringLiteral("existing"));
    writeAll(existing, "x");
    const QString missing = root.filePath(QStringLiteral("missing"));
    const QString noDirectory = existing + QStringLiteral("/below");
    QVERIFY(checkWritable(existing));
    // A missing file counts as writable when its directory can take it; below a plain file nothing
    // can.
    QVERIFY(checkWritable(missing));
    QVERIFY(!checkWritable(noDirectory));
    QVERIFY(isWritablePath(missing));
    QVERIFY(!isWritablePath(noDirectory));
    QVERIFY(isReadablePath(existing));
    QVERIFY(!isReadablePath(noDirectory));
}

void TestMonitorFiles::localBytes()
{
    QCOMPARE(toLocalBytes(QStringLiteral("abc"), false), QByteArray("abc"));
    // With true, a terminating NUL is appended and counted in the size.
    QCOMPARE(toLocalBytes(QStringLiteral("abc"), true), QByteArray("abc\0", 4));
    // Decoding stops at the first NUL.
    QCOMPARE(fromLocalBytes(QByteArray("abc\0def", 7)), QStringLiteral("abc"));
    const QString text = QStringLiteral("r\u00e9sum\u00e9");
    // Text outside ASCII goes through the local encoding and comes back unchanged.
    QCOMPARE(fromLocalBytes(toLocalBytes(text, true)), text);
}

QTEST_MAIN(TestMonitorFiles)
#include "tst_monitor_files.moc"
