#pragma once
// A network of a test's own, in which name lookups stall: the test function
// runs again in network and mount namespaces of its own (unshare), where
// loopback is up, every address is local, and host names are looked up in
// a hosts file that names localhost alone and then at a name server on
// loopback that never answers, as a reverse zone that does not answer
// makes getnameinfo wait. The machine's own network, ports and files stay
// as they are.

#include <QString>
#include <QTemporaryDir>

class OwnNetwork
{
public:
    // True in the run inside.
    static bool isInside();
    // Outside: runs the current test function with its row again inside;
    // true when it passed, its report in the output.
    static bool runInside(QString& output);

    // Inside: sets the network up; failure() says why when it could not.
    OwnNetwork();
    ~OwnNetwork();
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    const QString& failure() const { return m_Failure; }

private:
    bool bringLoopbackUp();
    // Puts a file with the content over the system's file of that path.
    bool putOver(const QString& path, const QByteArray& content);
    bool startSilentNameServer();

    QTemporaryDir m_Files;
    // Takes the lookups and never answers them.
    int m_NameServer = -1;
    QString m_Failure;
};

// The first statement of a test function that runs in a network of its own:
// outside, it runs again inside, its report is printed, and the function
// passes or fails with it.
#define KESTREL_IN_OWN_NETWORK()                                                                                       \
    do {                                                                                                               \
        if (!OwnNetwork::isInside()) {                                                                                 \
            QString insideOutput;                                                                                      \
            const bool insidePassed = OwnNetwork::runInside(insideOutput);                                             \
            qInfo("In a network of its own:\n%s", qPrintable(insideOutput));                                           \
            QVERIFY2(insidePassed, "the run in a network of its own failed: its report is above");                     \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
