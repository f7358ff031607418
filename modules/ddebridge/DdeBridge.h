#pragma once
// The DDE front calls: conversations with DDE servers, opened by
// application (service) and topic and kept between calls, their
// transactions, and the error of the last call that talked to a server.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/protocol/FrontEndInterface.h"
#include "modules/ddebridge/DdeBackend.h"

class StringParameters;

class DdeBridge
{
public:
    explicit DdeBridge(DdeBackend& backend)
        : m_Backend(backend)
    {}

    // Each takes its parameters from the front end and pushes its results;
    // 0 when it ran, -1 when the parameter or result counts are not its own.
    int connect(const frontEndInterface* frontEnd);
    int execute(const frontEndInterface* frontEnd);
    int poke(const frontEndInterface* frontEnd);
    int peek(const frontEndInterface* frontEnd);
    int finish(const frontEndInterface* frontEnd);
    int finishAll(const frontEndInterface* frontEnd);
    int error(const frontEndInterface* frontEnd) const;

    // Ends every open conversation (loading and unloading the module).
    void closeAll();

    // Application and topic names fill buffers of this size with their NUL,
    // items, values and commands the larger one.
    static constexpr std::size_t nameBufferSize = 512;
    static constexpr std::size_t textBufferSize = 32767;
    // How long a server may take to answer a transaction, in milliseconds.
    static constexpr int transactionTimeout = 1000;
    // A server that does not take the conversation is asked again this many
    // times, after this pause each time.
    static constexpr int connectRetries = 5;
    static constexpr int connectRetryPause = 200;
    // The longest a connect takes, whatever the server does: the retries'
    // own time and one pause for the last answer. A server that accepts but
    // never answers must not hold the client for a second per attempt.
    static constexpr int connectTime = (connectRetries + 1) * connectRetryPause;

private:
    // Application and topic: a pair names one conversation, whatever the
    // characters of its names.
    using Pair = std::pair<std::string, std::string>;

    DdeConversation* find(const Pair& pair) const;
    // The conversation that the first two parameters name; null, with the
    // error recorded, when they do not fit or name none.
    DdeConversation* addressed(const StringParameters& parameters);
    // One conversation for the pair, asking again while the server is not there.
    std::unique_ptr<DdeConversation> openConversation(const Pair& pair);

    DdeBackend& m_Backend;
    std::map<Pair, std::unique_ptr<DdeConversation>> m_Conversations;
    DdeError m_LastError = DdeError::None;
};
