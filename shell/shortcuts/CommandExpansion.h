#pragma once
// The text a shortcut sends to start the runtime: placeholders for where the
// runtime connects back (address, display, port, the front-end identifiers,
// environment scripts for several shells), environment references
// (%NAME%) and backslash escapes, all in one pass over the template, so
// that what a placeholder or a variable puts in is never read again.

#include <QString>

class Monitor;

// The text with %NAME% replaced by the variable's value (an unset one stays
// as written) and a backslash that begins the text or follows a reference
// or an escape taking the next character literally; stripped of white
// space at both ends.
QString expandEnvironment(const QString& text);

// The command with the placeholders, environment references and escapes
// expanded. The port is the forwarded port when given, else the client's
// listening port; the address "127.0.0.1" when none is given; the computer
// "localhost" when null.
QString expandCommand(const Monitor& monitor, const QString& command, const QString& forwardedPort, const QString& user,
                      const QString& computerName, const QString& clientAddress);
