#pragma once
// Files and pictures exchanged with the ZRE inside the TCP protocol.

#include <QByteArray>

class Controller;

class FileTransfer
{
public:
    explicit FileTransfer(Controller* controller);
    // One complete message of a file-transfer packet.
    void handlePacket(const QByteArray& message);
};
