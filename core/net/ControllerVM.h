/*
 * Declares a Controller that owns a single Socket, built either from a socket descriptor or from a
 * Socket object, and answers replay and authorisation queries from flags kept beside it.
 */
#pragma once
// A connection to a ZRE over one TCP socket.

#include <memory>

#include "core/net/ConnectionFlags.h"
#include "core/net/Controller.h"
#include "core/net/Socket.h"

class ControllerVM : public Controller
{
public:
    ControllerVM(qintptr descriptor, Monitor* monitor, ConnectionSource source, KeyCheck keyCheck);
    ControllerVM(Socket* socket, Monitor* monitor, ConnectionSource source, KeyCheck keyCheck);
    ~ControllerVM() override;

    void sendEvent(const QString& events, bool force) override;
    QString connectionType() const override;
    void interrupt(const QString& actionName) override;
    void authorize(const QString& frontEndID, std::function<void(bool authorised)> decided) override;
    bool supportsEncapsulation() const override;
    void writeData(const char* data, qint64 length) override;
    qint64 bytesToWrite() const override;
    bool isReplay() const override { return m_Replay; }
    // With key checking off, a connection counts as authorised at once; otherwise it counts only
    // after m_Authorised is set, which starts false.
    bool isAuthorised() const override { return !m_CheckKey || m_Authorised; }

    Socket* socket() const { return m_Socket.get(); }

protected:
    void inputResumed() override;
    void dropPeer() override;

private:
    // The socket is deleted with the controller; socket() lends the raw pointer without handing
    // over ownership.
    std::unique_ptr<Socket> m_Socket;
    bool m_Replay;
    bool m_CheckKey;
    bool m_Authorised = false;
};
