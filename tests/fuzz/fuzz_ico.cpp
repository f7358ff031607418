// Feeds arbitrary bytes to the client's image reading as a file or a
// transferred picture would reach it (data that begins with a zero byte goes
// to the ICO reader); whatever reads is written back as an icon and read again.

#include <QBuffer>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

#include "core/images/IcoFormat.h"
#include "core/images/ImageReading.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    registerIcoFormat();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QImage image = readImageData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (image.isNull())
        return 0;
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    if (!writeIcoImage(image, &written))
        return 0;
    written.close();
    written.open(QIODevice::ReadOnly);
    QImage again;
    // What the writer wrote always reads back, at the same size.
    if (!readIcoImage(&written, &again) || again.size() != image.size())
        std::abort();
    return 0;
}
