/*
 * Front-end entry points for DDE client calls, each keyed by a (service, topic) pair. Every call
 * first checks its parameter and result counts and returns -1 without pushing anything on a
 * mismatch. It then reads its string parameters within fixed buffer sizes, acts on the
 * conversation open for the pair and records m_LastError, which error() reports as a name. The map
 * owns each conversation, so erasing or clearing it ends those conversations.
 */
#include "modules/ddebridge/DdeBridge.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "modules/ddebridge/DdeTexts.h"
#include "modules/ddebridge/StringParameters.h"

namespace {
bool countsAre(const frontEndInterface* frontEnd, int parameters, int results)
{
    return frontEnd->getParamCount() == parameters && frontEnd->getReturnCount() == results;
}

void pushFlag(const frontEndInterface* frontEnd, bool flag)
{
    frontEnd->pushInteger(flag ? 1 : 0, 0);
}

void pushText(const frontEndInterface* frontEnd, std::string_view text)
{
    // A pointer even for the empty text: a null pointer would push a null value.
    frontEnd->pushString(text.empty() ? "" : text.data(), short(text.size()), 0);
}
} // namespace

DdeConversation* DdeBridge::find(const Pair& pair) const
{
    const auto found = m_Conversations.find(pair);
    // Null when the pair has no open conversation.
    return found == m_Conversations.end() ? nullptr : found->second.get();
}

std::unique_ptr<DdeConversation> DdeBridge::openConversation(const Pair& pair)
{
    using Clock = std::chrono::steady_clock;
    // The client is readied on every connect; if that fails, no attempt is made and the error
    // stays recorded.
    m_LastError = m_Backend.startClient();
    if (m_LastError != DdeError::None)
        return nullptr;
    // One deadline covers every attempt and every pause, so retries never stretch a connect past
    // connectTime.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(connectTime);
    const auto remaining = [deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    };
    std::unique_ptr<DdeConversation> conversation;
    for (int attempt = 0;; ++attempt) {
        conversation = m_Backend.connect(pair.first, pair.second, remaining(), &m_LastError);
        // Only a server that did not establish the conversation is retried, for at most
        // connectRetries retries after the first attempt. Any other error ends the attempts at
        // once.
        if (conversation || m_LastError != DdeError::NoConvEstablished || attempt == connectRetries)
            break;
        // The pause is cut to the time left, so the last pause never overshoots the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(remaining(), connectRetryPause)));
        // A server that took the time without answering leaves none for more attempts.
        if (remaining() == 0)
            break;
    }
    return conversation;
}

int DdeBridge::connect(const frontEndInterface* frontEnd)
{
    if (!countsAre(frontEnd, 2, 1))
        return -1;
    m_LastError = DdeError::None;
    const StringParameters parameters(frontEnd, {nameBufferSize, nameBufferSize});
    // Over-long names still return 0, since the call itself was made correctly, but push false
    // with InvalidParameter.
    if (!parameters.fit()) {
        m_LastError = DdeError::InvalidParameter;
        pushFlag(frontEnd, false);
        return 0;
    }
    const Pair pair{parameters.at(0), parameters.at(1)};
    // Connecting an open pair again starts afresh: the old conversation
    // would otherwise stay open with nothing left to reach it.
    if (const auto existing = m_Conversations.find(pair); existing != m_Conversations.end()) {
        existing->second->disconnect();
        m_Conversations.erase(existing);
    }
    std::unique_ptr<DdeConversation> conversation = openConversation(pair);
    if (conversation)
        m_Conversations.emplace(pair, std::move(conversation));
    // True only when a conversation for the pair is now open; a failed reconnect leaves none,
    // since the old one was already closed.
    pushFlag(frontEnd, m_Conversations.count(pair) > 0);
    return 0;
}

DdeConversation* DdeBridge::addressed(const StringParameters& parameters)
{
    // A parameter too long to fit gives InvalidParameter. Fitting names with no open conversation
    // give DllNotInitialized, and a found conversation resets the error to None.
    DdeConversation* conversation = parameters.fit() ? find({parameters.at(0), parameters.at(1)}) : nullptr;
    if (!parameters.fit())
        m_LastError = DdeError::InvalidParameter;
    else
        m_LastError = conversation ? DdeError::None : DdeError::DllNotInitialized;
    return conversation;
}

int DdeBridge::execute(const frontEndInterface* frontEnd)
{
    if (!countsAre(frontEnd, 3, 1))
        return -1;
    const StringParameters parameters(frontEnd, {nameBufferSize, nameBufferSize, textBufferSize});
    if (DdeConversation* conversation = addressed(parameters)) {
        // An error noticed since the last transaction, such as a server that went away, is
        // reported instead of sending the command, and taking it clears it.
        m_LastError = conversation->takePendingError();
        if (m_LastError == DdeError::None)
            m_LastError = conversation->execute(parameters.at(2), transactionTimeout);
    }
    pushFlag(frontEnd, m_LastError == DdeError::None);
    return 0;
}

int DdeBridge::poke(const frontEndInterface* frontEnd)
{
    if (!countsAre(frontEnd, 4, 1))
        return -1;
    const StringParameters parameters(frontEnd, {nameBufferSize, nameBufferSize, textBufferSize, textBufferSize});
    DdeConversation* conversation = addressed(parameters);
    // Once sent, the transaction's outcome is left to DDEError.
    if (conversation)
        m_LastError = conversation->poke(parameters.at(2), expandPokeEscapes(parameters.at(3)), transactionTimeout);
    pushFlag(frontEnd, conversation != nullptr);
    return 0;
}

int DdeBridge::peek(const frontEndInterface* frontEnd)
{
    if (!countsAre(frontEnd, 3, 2))
        return -1;
    const StringParameters parameters(frontEnd, {nameBufferSize, nameBufferSize, textBufferSize});
    std::string answer;
    if (DdeConversation* conversation = addressed(parameters))
        m_LastError = conversation->request(parameters.at(2), transactionTimeout, &answer);
    // The first result is always true; success shows in the second, which is pushed as null when
    // the request or addressing failed.
    pushFlag(frontEnd, true);
    if (m_LastError == DdeError::None)
        pushText(frontEnd, peekedText(answer, textBufferSize));
    else
        frontEnd->pushString(nullptr, 0, 1);
    return 0;
}

int DdeBridge::finish(const frontEndInterface* frontEnd)
{
    if (!countsAre(frontEnd, 2, 1))
        return -1;
    const StringParameters parameters(frontEnd, {nameBufferSize, nameBufferSize});
    if (DdeConversation* conversation = addressed(parameters)) {
        m_LastError = conversation->disconnect();
        // Only a successful disconnect removes the pair; after a failed one the conversation stays
        // open and reachable.
        if (m_LastError == DdeError::None)
            m_Conversations.erase({parameters.at(0), parameters.at(1)});
    }
    pushFlag(frontEnd, m_LastError == DdeError::None);
    return 0;
}

int DdeBridge::finishAll(const frontEndInterface* frontEnd)
{
    if (!countsAre(frontEnd, 0, 1))
        return -1;
    m_LastError = DdeError::None;
    // Stops at the first failing disconnect and reports it, but the map is cleared anyway, which
    // destroys the remaining conversations.
    for (const auto& entry : m_Conversations) {
        m_LastError = entry.second->disconnect();
        if (m_LastError != DdeError::None)
            break;
    }
    m_Conversations.clear();
    pushFlag(frontEnd, m_LastError == DdeError::None);
    return 0;
}

int DdeBridge::error(const frontEndInterface* frontEnd) const
{
    if (!countsAre(frontEnd, 0, 1))
        return -1;
    // Reading the error does not clear it.
    pushText(frontEnd, ddeErrorName(unsigned(m_LastError)));
    return 0;
}

void DdeBridge::closeAll()
{
    // Disconnect results are ignored here, and the error is reset to None afterwards.
    for (const auto& entry : m_Conversations)
        entry.second->disconnect();
    m_Conversations.clear();
    m_LastError = DdeError::None;
}
