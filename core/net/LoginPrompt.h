#pragma once
// Asks for a user name and password when a server or proxy wants them: from
// what this process was told before, from a saved password, or from the
// user in the login form, which opens from the event loop in its turn.

#include <QString>
#include <functional>

#include "core/net/HttpCredentialStore.h"

class QObject;

struct LoginRequest
{
    QString caption;
    QString realm;
    // Whom the answer is for; saved passwords are read by its host and port.
    HttpOrigin origin;
    QString user;
    QString password;
    // The server refused what was sent: ask even when an answer is known.
    bool retry = false;
    bool passwordWanted = true;
    // Answers of this process pre-fill the form and are kept from it.
    bool mayRememberPassword = false;
};

struct LoginResult
{
    bool accepted = false;
    QString user;
    QString password;
};

namespace loginPrompt {
using Answered = std::function<void(const LoginResult&)>;

// Answers at once when no form is needed, else once the user closed it;
// answered never runs when the context is gone by then. A form that cannot
// be queued answers "not accepted".
void ask(const LoginRequest& request, QObject* context, Answered answered);
} // namespace loginPrompt
