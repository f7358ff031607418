/*
 * Keeps its controller; handlePacket accepts any packet and changes nothing.
 */
#include "core/FileTransfer.h"

FileTransfer::FileTransfer(Controller* controller)
    : m_Controller(controller)
{}

void FileTransfer::handlePacket(const QByteArray&)
{}
