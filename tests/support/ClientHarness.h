#pragma once
// A client without its window: a Monitor that does not listen, a monitor
// view that records the log, and a loopback server whose connections become
// Controllers through the Monitor.

#include <QTcpServer>
#include <memory>

#include "core/monitor/Monitor.h"
#include "tests/support/FakeZre.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TestMonitorView.h"

class ControllerVM;

// Wires the layers once per process, as the program does. The harness and the test node classes
// call it first, so a test that stands its own class in for a tag keeps it, whatever it made first.
void wireLayersOnce();

// Hands out the descriptors of accepted connections, as the listening socket does.
class DescriptorServer : public QTcpServer
{
public:
    qintptr takeDescriptor();

protected:
    void incomingConnection(qintptr descriptor) override { m_Descriptors.append(descriptor); }

private:
    QList<qintptr> m_Descriptors;
};

class ClientHarness
{
public:
    ClientHarness();
    ~ClientHarness();

    // Connects the peer and returns the Controller made for it, or null.
    ControllerVM* connect(FakeZre& zre);
    // A connection without a peer (as the log replay makes), fed by runCommand.
    ControllerVM* replayConnection();
    // A replay connection that has run the command; null when it left no root.
    ControllerVM* replayApplication(const QString& command);
    // Ends a connection at once: the controller and its tree are deleted.
    void remove(Controller* controller);
    // Connects and completes the handshake with the given options.
    ControllerVM* connectWithHandshake(FakeZre& zre, const FakeZre::Meta& meta);

    TestMonitorView& view() { return m_View; }
    Monitor& monitor() { return *m_Monitor; }
    ScriptedPrompter& prompter() { return m_Prompter; }

private:
    ScriptedPrompter m_Prompter;
    TestMonitorView m_View;
    TemporaryEtc m_Etc;
    std::unique_ptr<Monitor> m_Monitor;
    DescriptorServer m_Server;
};
