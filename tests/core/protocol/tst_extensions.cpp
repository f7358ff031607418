// Extension modules end to end: FunctionCall nodes from the fake runtime
// system reach the functions of the test module (a shared library beside
// the program) through the module table and the callback record, and their
// results come back as FunctionCallEvents. Only a module's own entries run,
// wherever the library search found it.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/monitor/ModuleTable.h"
#include "tests/core/protocol/FrontCallPeer.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/ExportedSymbols.h"
#include "tests/support/FileContents.h"

namespace {
const QString module = QStringLiteral("fctest");
// Exports everything, as a library built without care does.
const QString exportingModule = QStringLiteral("fcexports");
// The test module again, only on the library path.
const QString searchedModule = QStringLiteral("fcsearched");
// The test module under a second name, a link to its file.
const QString linkedModule = QStringLiteral("fclinked");
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"ext\"} {runtimeStatus \"interactive\"}} {}}}\n");

QString returnedString(int index, const QString& value, const QString& isNull = QStringLiteral("0"))
{
    return FrontCallPeer::returned(index, QStringLiteral("STRING"), isNull, value);
}

QString returnedInteger(int index, int value)
{
    return FrontCallPeer::returned(index, QStringLiteral("INTEGER"), QStringLiteral("0"), QString::number(value));
}
} // namespace

class TestExtensions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pushedValuesInPushOrder();
    void fewerValuesThanReturnCount();
    void statuses_data();
    void statuses();
    void parametersAsPushed();
    void otherDataTypesNotPushed();
    void frontEndEnvironment();
    void longStrings();
    void initializedOnceFinalizedAtClose();
    void oneFileUnderTwoNames();
    void aliasedEntry_data();
    void aliasedEntry();
    void defaultVersionRuns();
    void moduleWithoutInitialize_data();
    void moduleWithoutInitialize();
    void onlyEntriesRun_data();
    void onlyEntriesRun();
    void moduleOnTheLibraryPath();
    void systemLibraryIsNoModule_data();
    void systemLibraryIsNoModule();

private:
    FrontCallPeer::Call call(const QString& name, const QList<CallParameter>& parameters, int returnCount) const
    {
        return {module, name, parameters, returnCount, false};
    }
    QStringList moduleLog() const;

    QTemporaryDir m_Home;
    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    FrontCallPeer* m_Peer = nullptr;
};

void TestExtensions::initTestCase()
{
    qputenv("KESTREL_FCTEST_LOG", QFile::encodeName(m_Home.filePath(QStringLiteral("module.log"))));
}

void TestExtensions::init()
{
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    QVERIFY(startApplication(*m_Client, *m_Zre, tree));
    m_Peer = new FrontCallPeer(*m_Zre);
}

void TestExtensions::cleanup()
{
    delete m_Peer;
    delete m_Zre;
    // The Monitor unloads its modules as it goes.
    delete m_Client;
    QFile::remove(m_Home.filePath(QStringLiteral("module.log")));
}

QStringList TestExtensions::moduleLog() const
{
    return QString::fromLatin1(readAll(m_Home.filePath(QStringLiteral("module.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestExtensions::pushedValuesInPushOrder()
{
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 2)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("first")),
                                                              returnedString(2, QStringLiteral("second"))}));
}

void TestExtensions::fewerValuesThanReturnCount()
{
    // The values keep the numbers counted down from the return count.
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 4)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(3, QStringLiteral("first")),
                                                              returnedString(4, QStringLiteral("second"))}));
    // Fewer expected than pushed: the last pushed are taken, the rest cleared.
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("second"))}));
    QCOMPARE(m_Peer->call(call(QStringLiteral("stack"), {}, 0)), FrontCallPeer::valueResult(QStringLiteral("0"), {}));
}

void TestExtensions::statuses_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("answer");

    QTest::newRow("missing module") << QStringLiteral("nosuchmodule") << QStringLiteral("echo") << false
                                    << FrontCallPeer::plainResult(QStringLiteral("-2"));
    QTest::newRow("module name with a path") << QStringLiteral("../core/fctest") << QStringLiteral("echo") << false
                                             << FrontCallPeer::plainResult(QStringLiteral("-2"));
    QTest::newRow("missing function") << module << QStringLiteral("nosuchfunction") << false
                                      << FrontCallPeer::plainResult(QStringLiteral("-1"));
    // Names a module's own libraries define are no functions of the module:
    // run, they would end the client or worse.
    for (const char* name : {"abort", "exit", "getpid", "qFatal"})
        QTest::addRow("%s of a library the module uses", name)
            << module << QString::fromLatin1(name) << false << FrontCallPeer::plainResult(QStringLiteral("-1"));
    // Results pushed before a failure still come back.
    QTest::newRow("failure") << module << QStringLiteral("fail") << false
                             << FrontCallPeer::valueResult(QStringLiteral("-3"), {returnedInteger(1, 7)});
    QTest::newRow("system module other than wci") << QStringLiteral("standard") << QStringLiteral("feinfo") << true
                                                  << FrontCallPeer::plainResult(QStringLiteral("-2"));
}

void TestExtensions::statuses()
{
    QFETCH(QString, module);
    QFETCH(QString, function);
    QFETCH(bool, system);
    QFETCH(QString, answer);
    QCOMPARE(m_Peer->call({module, function, {text(QStringLiteral("fename"))}, 1, system}), answer);
}

void TestExtensions::parametersAsPushed()
{
    const QString awkward = QStringLiteral("a\"b{c}$d\\e\nf");
    QCOMPARE(
        m_Peer->call(call(QStringLiteral("echo"),
                          {text(QStringLiteral("one")), text(QString()), nullText(), integer(-42), text(awkward)}, 5)),
        FrontCallPeer::valueResult(QStringLiteral("0"),
                                   {returnedString(1, QStringLiteral("one")), returnedString(2, QString()),
                                    returnedString(3, QString(), QStringLiteral("1")),
                                    returnedString(4, QStringLiteral("-42")), returnedString(5, awkward)}));
}

void TestExtensions::otherDataTypesNotPushed()
{
    const CallParameter decimal{QStringLiteral("DECIMAL"), QStringLiteral("1.5"), true, QString()};
    const CallParameter date{QStringLiteral("DATE"), QStringLiteral("12/24/2026"), true, QString()};
    const CallParameter smallint{QStringLiteral("SMALLINT"), QStringLiteral("3"), true, QString()};
    // "stack" answers the parameter count, the return count and the values it found.
    QCOMPARE(m_Peer->call(
                 call(QStringLiteral("stack"), {integer(5), decimal, text(QStringLiteral("x")), date, smallint}, 3)),
             FrontCallPeer::valueResult(QStringLiteral("0"),
                                        {returnedInteger(1, 5), returnedInteger(2, 3), returnedInteger(3, 3)}));
}

void TestExtensions::frontEndEnvironment()
{
    QCOMPARE(m_Peer->call(call(QStringLiteral("frontendpath"), {}, 2)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QCoreApplication::applicationDirPath()),
                                                              returnedInteger(2, 1)}));
}

void TestExtensions::longStrings()
{
    const int size = 100000;
    QCOMPARE(m_Peer->call(call(QStringLiteral("longtext"), {integer(size)}, 1)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QString(size, QLatin1Char('x')))}));
    // A long parameter reaches a module that bounds its buffer: it gets what
    // fits, and a length that tells it the value was cut.
    QCOMPARE(m_Peer->call(call(QStringLiteral("capacity"), {text(QString(size, QLatin1Char('y'))), integer(11)}, 2)),
             FrontCallPeer::valueResult(QStringLiteral("0"),
                                        {returnedString(1, QString(10, QLatin1Char('y'))), returnedInteger(2, 32767)}));
}

void TestExtensions::initializedOnceFinalizedAtClose()
{
    const QString ran = FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("second"))});
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)), ran);
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)), ran);
    QCOMPARE(moduleLog(), QStringList{QStringLiteral("initialize")});
    const QString close = QStringLiteral("mdclose");
    QCOMPARE(m_Peer->call(QStringLiteral("standard"), close, {text(module)}), FrontCallPeer::integerResult(0, 0));
    QCOMPARE(moduleLog(), (QStringList{QStringLiteral("initialize"), QStringLiteral("finalize")}));
    QCOMPARE(m_Peer->call(QStringLiteral("standard"), close, {text(module)}), FrontCallPeer::integerResult(0, -1));
    // Loaded again on the next call.
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)), ran);
    QCOMPARE(moduleLog().count(QStringLiteral("initialize")), 2);
}

// The file is the module: initialized once and finalized once, whatever it
// was loaded by; closed under one name, it answers under the other.
void TestExtensions::oneFileUnderTwoNames()
{
    const QString ran = FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("second"))});
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)), ran);
    QCOMPARE(m_Peer->call({linkedModule, QStringLiteral("pushtwo"), {}, 1, false}), ran);
    QCOMPARE(moduleLog(), QStringList{QStringLiteral("initialize")});
    const QString close = QStringLiteral("mdclose");
    QCOMPARE(m_Peer->call(QStringLiteral("standard"), close, {text(linkedModule)}), FrontCallPeer::integerResult(0, 0));
    QCOMPARE(moduleLog(), QStringList{QStringLiteral("initialize")});
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)), ran);
    QCOMPARE(m_Peer->call(QStringLiteral("standard"), close, {text(module)}), FrontCallPeer::integerResult(0, 0));
    QCOMPARE(moduleLog(), (QStringList{QStringLiteral("initialize"), QStringLiteral("finalize")}));
}

void TestExtensions::aliasedEntry_data()
{
    QTest::addColumn<QString>("function");
    QTest::newRow("first name") << QStringLiteral("pushtwo");
    QTest::newRow("second name of the same function") << QStringLiteral("pushpair");
}

void TestExtensions::aliasedEntry()
{
    QFETCH(QString, function);
    QCOMPARE(m_Peer->call(call(function, {}, 2)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("first")),
                                                              returnedString(2, QStringLiteral("second"))}));
}

// A front call kept in two versions runs as a program linked now would call it: the default
// version, not the older one kept beside it.
void TestExtensions::defaultVersionRuns()
{
    QCOMPARE(m_Peer->call({QStringLiteral("fcversions"), QStringLiteral("versioned"), {}, 1, false}),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("new"))}));
}

void TestExtensions::moduleWithoutInitialize_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("answer");
    // Put beside the program, it is a module.
    QTest::newRow("beside the program") << QStringLiteral(
        "fcbare") << FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("second"))});
    // Found by the system's search alone, it is a library like any other.
    QTest::newRow("on the library path") << QStringLiteral("fcbaresearched")
                                         << FrontCallPeer::plainResult(QStringLiteral("-2"));
}

void TestExtensions::moduleWithoutInitialize()
{
    QFETCH(QString, module);
    QFETCH(QString, answer);
    const QString directory = QStringLiteral(KESTREL_SEARCHED_MODULE_DIR);
    if (!qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':')).contains(directory))
        QSKIP("LD_LIBRARY_PATH must name the searched module's directory at start (ctest sets it)");
    QCOMPARE(m_Peer->call({module, QStringLiteral("pushtwo"), {}, 1, false}), answer);
    QVERIFY(moduleLog().isEmpty());
}

void TestExtensions::onlyEntriesRun_data()
{
    QTest::addColumn<QString>("function");
    QTest::newRow("variable") << QStringLiteral("counter");
    QTest::newRow("constant data") << QStringLiteral("banner");
    QTest::newRow("type name") << QStringLiteral("_ZTS5Shape");
    QTest::newRow("weak copy of a template") << QStringLiteral("_ZNSt6vectorIiSaIiEE9push_backERKi");
    QTest::newRow("unique static of inline code") << QStringLiteral("_ZZ5callsvE5count");
    QTest::newRow("C++ function") << QStringLiteral("_Z8describeRNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
    QTest::newRow("weak function") << QStringLiteral("weakentry");
    for (const char* own : {"initialize", "finalize", "internalStart"})
        QTest::addRow("%s, called by the client itself", own) << QString::fromLatin1(own);
}

void TestExtensions::onlyEntriesRun()
{
    QFETCH(QString, function);
    // The module does export the name: it is the client that refuses it.
    QString error;
    const QStringList exported = exportedSymbols(
        ModuleTable::directory() + QStringLiteral("/lib") + exportingModule + QStringLiteral(".so"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(exported.contains(function), qPrintable(exported.join(QLatin1Char(' '))));
    QCOMPARE(m_Peer->call({exportingModule, function, {}, 1, false}), FrontCallPeer::plainResult(QStringLiteral("-1")));
    // The client lives on, and the module's front call answers.
    QCOMPARE(m_Peer->call({exportingModule, QStringLiteral("entry"), {}, 1, false}),
             FrontCallPeer::stringResult(1, QStringLiteral("5Shape")));
}

void TestExtensions::moduleOnTheLibraryPath()
{
    // The loader reads LD_LIBRARY_PATH when the program starts.
    const QString directory = QStringLiteral(KESTREL_SEARCHED_MODULE_DIR);
    if (!qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':')).contains(directory))
        QSKIP("LD_LIBRARY_PATH must name the searched module's directory at start (ctest sets it)");
    QVERIFY(!QFile::exists(ModuleTable::directory() + QStringLiteral("/lib") + searchedModule + QStringLiteral(".so")));
    QCOMPARE(m_Peer->call({searchedModule, QStringLiteral("pushtwo"), {}, 2, false}),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("first")),
                                                              returnedString(2, QStringLiteral("second"))}));
}

void TestExtensions::systemLibraryIsNoModule_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("function");
    // Plain names that the library search resolves to libraries of the system.
    QTest::newRow("the toolkit's quit") << QStringLiteral("Qt6Core") << QStringLiteral("_ZN16QCoreApplication4quitEv");
    QTest::newRow("a C function of the toolkit") << QStringLiteral("Qt6Core") << QStringLiteral("qVersion");
    QTest::newRow("a C function of zlib") << QStringLiteral("z") << QStringLiteral("zlibVersion");
}

void TestExtensions::systemLibraryIsNoModule()
{
    QFETCH(QString, library);
    QFETCH(QString, function);
    QCOMPARE(m_Peer->call({library, function, {}, 1, false}), FrontCallPeer::plainResult(QStringLiteral("-2")));
    QCOMPARE(m_Peer->call(call(QStringLiteral("pushtwo"), {}, 1)),
             FrontCallPeer::valueResult(QStringLiteral("0"), {returnedString(1, QStringLiteral("second"))}));
}

QTEST_MAIN(TestExtensions)
#include "tst_extensions.moc"
