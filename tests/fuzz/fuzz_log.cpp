// Arbitrary bytes as a protocol log: the log reader, then the replay of what
// it read into replay connections, record after record, from a settings
// store the input chooses.
//
// Input: bit 0 of byte 0 picks the delays (set: a fixed 0 ms, as -t 0 gives;
// clear: the recorded ones). With bit 1 set, the bytes after byte 0 up to the
// first NUL are the settings store the replay starts from (the text of the
// store's file), and the log follows the NUL; with bit 1 clear the replay
// starts from no store and the rest is the log. Stored settings of forms of
// the same names, as earlier runs of an application leave them, are so
// reached on purpose, and what an input finds never depends on the inputs
// before it.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "core/net/Controller.h"
#include "core/settings/AppSettings.h"
#include "shell/logs/LogPlayer.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/support/ScriptedChooser.h"
#include "tests/support/ScriptedPrompter.h"

namespace {
QString g_StoreFile;
qint64 g_StoresWritten = 0;

// The store is read anew when the next setting is asked for.
void startFromStore(QByteArrayView store, bool hasStore)
{
    AppSettings::destroy();
    if (!hasStore) {
        QFile::remove(g_StoreFile);
        return;
    }
    QDir().mkpath(QFileInfo(g_StoreFile).path());
    QFile file(g_StoreFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(store.data(), store.size()) != store.size()
        || !file.flush())
        qFatal("the fuzz target cannot write its settings store: %s", qPrintable(file.errorString()));
    // Qt takes a file of the size and time it read last for the same: each
    // store gets a time of its own, far from any Qt wrote.
    if (!file.setFileTime(QDateTime::fromSecsSinceEpoch(++g_StoresWritten), QFileDevice::FileModificationTime))
        qFatal("the fuzz target cannot date its settings store: %s", qPrintable(file.errorString()));
}

// Every record names a connection of the script and waits no negative time.
void checkScript(const ReplayScript& script)
{
    for (const ReplayRecord& record : script.records)
        if (record.connection < 0 || record.connection >= script.connections.size() || record.delay < 0)
            std::abort();
    for (int connection : script.leftOpen)
        if (connection < 0 || connection >= script.connections.size())
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    startFuzzClient((*argv)[0]);
    g_StoreFile = AppSettings::instance()->fileName();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qint32 fixedDelay = (data[0] & 1) ? 0 : -1;
    const bool hasStore = data[0] & 2;
    QByteArrayView rest(data + 1, qsizetype(size - 1));
    QByteArrayView store;
    if (hasStore) {
        const qsizetype end = rest.indexOf('\0');
        store = rest.first(end < 0 ? rest.size() : end);
        rest = rest.sliced(end < 0 ? rest.size() : end + 1);
    }
    startFromStore(store, hasStore);
    const ReplayScript script = LogReader::read(rest.toByteArray(), fixedDelay);
    checkScript(script);

    ScriptedPrompter prompter;
    // Front calls that open file, printer or font dialogs find them cancelled.
    ScriptedChooser chooser;
    LogPlayer player(fuzzClient().monitor);
    player.load(script);
    QStringList ids;
    for (const Controller* controller : fuzzClient().monitor.connections())
        ids.append(controller->id());
    player.setState(PlayerState::Playing);
    while (player.nextRecord() < player.recordCount()) {
        player.playNext();
        processPendingEvents();
    }
    player.timer().stop();
    for (const QString& id : std::as_const(ids))
        removeConnection(id);
    return 0;
}
