#pragma once
// Front calls from the fake runtime system: sends FunctionCall nodes and
// reads the FunctionCallEvent each is answered with.

#include <QList>
#include <QString>

#include "tests/support/FakeZre.h"

class ClientHarness;
class ControllerVM;

struct CallParameter
{
    QString dataType;
    QString value;
    bool hasValue = true;
    // The parameter's "isNull", when it has one.
    QString isNull;
};

// Connects the peer to the client and sends it the command that builds its
// tree; the Controller once the tree took hold, else null.
ControllerVM* startApplication(ClientHarness& client, FakeZre& zre, const QString& tree,
                               const FakeZre::Meta& meta = FakeZre::Meta());

// A STRING parameter with a value, and one without.
CallParameter text(const QString& value);
CallParameter nullText();
CallParameter integer(int value);

class FrontCallPeer
{
public:
    explicit FrontCallPeer(FakeZre& zre);

    struct Call
    {
        QString module;
        QString name;
        QList<CallParameter> parameters;
        int returnCount = 1;
        bool system = false;
    };

    // Sends the call (the node of the previous call goes in the same
    // command) and returns the event it is answered with.
    QString call(const Call& call);
    QString call(const QString& module, const QString& name, const QList<CallParameter>& parameters = {});
    // Sends the call without reading the answer.
    void send(const Call& call);
    // The events of the next event text, without its frame; empty when none came.
    QString readAnswer();

    // Expected answers.
    static QString plainResult(const QString& status);
    static QString valueResult(const QString& status, const QStringList& returned);
    static QString returned(int index, const QString& dataType, const QString& isNull, const QString& value);
    static QString integerResult(int index, int value);
    static QString stringResult(int index, const QString& value);

private:
    FakeZre& m_Zre;
    int m_CommandNumber = 100;
    int m_NextId = 1000;
    int m_LastCallId = 0;
};
