#include "core/net/FileTransfer.h"

FileTransfer::FileTransfer(Controller*)
{}

void FileTransfer::handlePacket(const QByteArray&)
{
    // Pending: file-transfer messages (put, get, data, end of file, status, opened).
}
