#pragma once
// DDE between programs of one user on Linux: a server listens on a local
// socket named from its service in a directory that only the user may
// enter; a conversation is a connection that names its topic; a transaction
// is one request frame and one answer. The wire is written down in wire.md
// beside this file, so that any program can serve it.

#include <string>

#include "modules/ddebridge/DdeBackend.h"

class LocalSocketDdeBackend : public DdeBackend
{
public:
    DdeError startClient() override;
    std::unique_ptr<DdeConversation> connect(std::string_view service, std::string_view topic, int timeout,
                                             DdeError* error) override;

    // Where servers listen: $XDG_RUNTIME_DIR/kestrel-dde, or without that
    // variable /tmp/kestrel-dde-<uid>.
    static std::string serverDirectory();
    // The socket's name in that directory: the first 32 hex digits of the
    // SHA-256 of the service's bytes.
    static std::string socketName(std::string_view service);

private:
    // The directory, once startClient found it private; empty before.
    std::string m_Directory;
};
