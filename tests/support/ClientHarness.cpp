/*
 * Builds the Controllers a test drives. A loopback DescriptorServer accepts the FakeZre peer, its
 * descriptor goes to the Monitor, and the Monitor's new connection is taken as a ControllerVM.
 * Replay connections skip the socket and pass descriptor -1. The destructor deletes the registry's
 * applications while the members still stand.
 */
#include "tests/support/ClientHarness.h"

#include <QTest>

#include "core/net/ControllerVM.h"
#include "shell/app/Startup.h"

void wireLayersOnce()
{
    // The comma expression runs registerNodeClasses on the first call only, because a
    // function-local static is initialised once, also across threads.
    static const bool wired = (registerNodeClasses(), true);
    Q_UNUSED(wired);
}

ClientHarness::ClientHarness()
    : m_Monitor(std::make_unique<Monitor>(-1, &m_View, PortSearch::NextFree, MonitorUse::Serve))
{
    wireLayersOnce();
    // Port 0 lets the system choose a free port, which connect reads back through serverPort.
    m_Server.listen(QHostAddress::LocalHost, 0);
}

ClientHarness::~ClientHarness()
{
    // Controllers go before the Monitor they report to.
    if (TestRegistry* registry = m_View.registry())
        registry->deleteAll();
}

ControllerVM* ClientHarness::connect(FakeZre& zre)
{
    if (!zre.connectTo(m_Server.serverPort()))
        return nullptr;
    // Waits until incomingConnection has queued the peer's descriptor, and gives -1 on timeout.
    const qintptr descriptor = m_Server.takeDescriptor();
    if (descriptor < 0)
        return nullptr;
    return static_cast<ControllerVM*>(m_Monitor->newConnection(descriptor, ConnectionSource::Peer));
}

ControllerVM* ClientHarness::replayConnection()
{
    return static_cast<ControllerVM*>(m_Monitor->newConnection(-1, ConnectionSource::Replay));
}

ControllerVM* ClientHarness::replayApplication(const QString& command)
{
    ControllerVM* controller = replayConnection();
    controller->runCommand(command);
    if (controller->view().rootNode())
        return controller;
    remove(controller);
    return nullptr;
}

void ClientHarness::remove(Controller* controller)
{
    m_View.registry()->remApplication(controller);
}

ControllerVM* ClientHarness::connectWithHandshake(FakeZre& zre, const FakeZre::Meta& meta)
{
    ControllerVM* controller = connect(zre);
    // A null controller is passed through as it is, and an empty handshake answer also gives null.
    if (controller && zre.handshake(meta).isEmpty())
        return nullptr;
    return controller;
}

qintptr DescriptorServer::takeDescriptor()
{
    if (!QTest::qWaitFor([this] { return !m_Descriptors.isEmpty(); }, FakeZre::defaultTimeout))
        return -1;
    return m_Descriptors.takeFirst();
}
