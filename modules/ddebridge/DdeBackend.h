#pragma once
// What the DDE front calls need from a DDE implementation: conversations
// with the server of a service on a topic, and the three transactions of a
// client (execute a command, poke an item's value, request an item's value).
// Every failure answers one of the DDE error codes.

#include <memory>
#include <string>
#include <string_view>

#include "modules/ddebridge/DdeError.h"

// One open conversation. Destroying it ends the conversation.
class DdeConversation
{
public:
    virtual ~DdeConversation() = default;

    // The error noticed outside a transaction (a server that has gone since
    // the last one), cleared by taking it.
    virtual DdeError takePendingError() = 0;
    // Each waits at most timeout milliseconds for the server's answer.
    virtual DdeError execute(std::string_view command, int timeout) = 0;
    virtual DdeError poke(std::string_view item, std::string_view value, int timeout) = 0;
    // The item's value as text, into *data.
    virtual DdeError request(std::string_view item, int timeout, std::string* data) = 0;
    // Ends the conversation; its further transactions fail.
    virtual DdeError disconnect() = 0;
};

class DdeBackend
{
public:
    virtual ~DdeBackend() = default;

    // Readies the process to talk to servers: DdeError::SysError when the
    // system offers no safe place to meet them.
    virtual DdeError startClient() = 0;
    // One attempt to open a conversation, waiting at most timeout
    // milliseconds for the server to take it; null with *error set when the
    // server is not there, does not take the topic or does not answer.
    virtual std::unique_ptr<DdeConversation> connect(std::string_view service, std::string_view topic, int timeout,
                                                     DdeError* error) = 0;
};
