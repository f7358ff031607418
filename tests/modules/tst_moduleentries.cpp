// The shipped modules offer their entries and nothing else: their files
// export only those, and a front call that names what else a module's code
// holds (template copies, type names, the linker's own symbols, the entries
// the client calls itself) is answered as an unknown function, the client
// alive.

#include <QTest>

#include "core/monitor/ModuleTable.h"
#include "tests/core/protocol/FrontCallPeer.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/ExportedSymbols.h"

namespace {
// The tree startApplication starts the client with: one UserInterface node named "modules" whose
// runtimeStatus is "interactive".
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"modules\"} {runtimeStatus \"interactive\"}} {}}}\n");
// Each module name serves twice: inside the library's file name (lib<name>.so) in
// onlyEntriesExported, and as the module a front call names in otherNamesAreUnknown.
const QString ddebridge = QStringLiteral("ddebridge");
const QString rshlink = QStringLiteral("rshlink");
} // namespace

// init gives each test function a fresh client, FakeZre and front-call peer, and cleanup deletes
// all three, so one row's calls leave no state behind for the next.
class TestModuleEntries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void onlyEntriesExported_data();
    void onlyEntriesExported();
    void otherNamesAreUnknown_data();
    void otherNamesAreUnknown();

private:
    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    FrontCallPeer* m_Peer = nullptr;
};

void TestModuleEntries::initTestCase()
{
    // initTestCase runs once before every test function, so both the client's module loading and
    // the file path built in onlyEntriesExported use this directory.
    ModuleTable::setDirectory(QStringLiteral(KESTREL_MODULE_DIR));
}

void TestModuleEntries::init()
{
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    QVERIFY(startApplication(*m_Client, *m_Zre, tree));
    // The peer is built on *m_Zre, so it is made only once the application has started on it.
    m_Peer = new FrontCallPeer(*m_Zre);
}

void TestModuleEntries::cleanup()
{
    // The peer goes first because it was built on *m_Zre; the client goes last.
    delete m_Peer;
    delete m_Zre;
    // The Monitor unloads the modules as it goes.
    delete m_Client;
}

// Each row lists the entries already in sorted order, because the exported names are sorted before
// the exact list comparison; upper case sorts before lower, so "DDEPoke" comes before "finalize".
void TestModuleEntries::onlyEntriesExported_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("ddebridge") << ddebridge << QStringList{QStringLiteral("DDEConnect"),   QStringLiteral("DDEError"),
                                                           QStringLiteral("DDEExecute"),   QStringLiteral("DDEFinish"),
                                                           QStringLiteral("DDEFinishAll"), QStringLiteral("DDEPeek"),
                                                           QStringLiteral("DDEPoke"),      QStringLiteral("finalize"),
                                                           QStringLiteral("initialize")};
    QTest::newRow("rshlink") << rshlink << QStringList{QStringLiteral("finalize"),      QStringLiteral("initialize"),
                                                       QStringLiteral("internalStart"), QStringLiteral("isStarted"),
                                                       QStringLiteral("start"),         QStringLiteral("stop")};
}

void TestModuleEntries::onlyEntriesExported()
{
    QFETCH(QString, module);
    QFETCH(QStringList, entries);
    QString error;
    // For ddebridge this reads <module directory>/libddebridge.so.
    QStringList exported =
        exportedSymbols(ModuleTable::directory() + QStringLiteral("/lib") + module + QStringLiteral(".so"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    exported.sort();
    // The lists must match exactly: one extra export, or one missing, fails the row.
    QCOMPARE(exported, entries);
}

void TestModuleEntries::otherNamesAreUnknown_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("entryAnswer");
    // Each row pairs the unknown name with a real entry of the same module and that entry's
    // expected answer.
    const QString noError = FrontCallPeer::stringResult(1, QString());
    const auto ddeRow = [&](const char* row, const char* function) {
        QTest::newRow(row) << ddebridge << QString::fromLatin1(function) << QStringLiteral("DDEError") << noError;
    };
    // rshlink is never started in this client, so isStarted is expected to give the integer 0.
    const QString notStarted = FrontCallPeer::integerResult(1, 0);
    const auto rshRow = [&](const char* row, const char* function) {
        QTest::newRow(row) << rshlink << QString::fromLatin1(function) << QStringLiteral("isStarted") << notStarted;
    };
    ddeRow("a string's dispose", "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE10_M_disposeEv");
    ddeRow("a vector's destructor", "_ZNSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS5_EED1Ev");
    ddeRow("a unique static", "_ZZNSt8__detail18__to_chars_10_implIjEEvPcjT_E8__digits");
    // initialize, internalStart and finalize are exported, as onlyEntriesExported requires, yet a
    // front call naming any of them must still be refused.
    ddeRow("the entry called after loading", "initialize");
    rshRow("the start of the zeroed data", "__bss_start");
    rshRow("the end of the initialised data", "_edata");
    rshRow("the end of the data", "_end");
    rshRow("a type name", "_ZTSSt19_Sp_make_shared_tag");
    rshRow("the entry called at start-up", "internalStart");
    rshRow("the entry called before unloading", "finalize");
}

void TestModuleEntries::otherNamesAreUnknown()
{
    QFETCH(QString, module);
    QFETCH(QString, function);
    QFETCH(QString, entry);
    QFETCH(QString, entryAnswer);
    // An unknown function is answered with the plain result "-1", not with a dropped connection.
    QCOMPARE(m_Peer->call({module, function, {}, 1, false}), FrontCallPeer::plainResult(QStringLiteral("-1")));
    // The second call shows that the client and the module still answer after the refused call.
    QCOMPARE(m_Peer->call({module, entry, {}, 1, false}), entryAnswer);
}

QTEST_MAIN(TestModuleEntries)
#include "tst_moduleentries.moc"
