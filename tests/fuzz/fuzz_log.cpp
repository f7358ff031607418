// Arbitrary bytes as a protocol log: the log reader, then the replay of what
// it read into replay connections, record after record.
//
// Input: bit 0 of byte 0 picks the delays (set: a fixed 0 ms, as -t 0 gives;
// clear: the recorded ones). The rest is the log file.

#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "core/net/Controller.h"
#include "shell/logs/LogPlayer.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/support/ScriptedChooser.h"
#include "tests/support/ScriptedPrompter.h"

namespace {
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qint32 fixedDelay = (data[0] & 1) ? 0 : -1;
    const ReplayScript script =
        LogReader::read(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), fixedDelay);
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
