#include "core/net/FileTransfer.h"

FileTransfer::FileTransfer(Controller*)
{}

void FileTransfer::handlePacket(const QByteArray&)
{}
