#pragma once
// Where the daemon reports its errors: by default the process's error
// output, as "*** [n] ERROR: text" followed by "[n] Winsock error: " and the
// text of the socket error, n being the connection count.

#include <functional>
#include <string>

class ErrorLog
{
public:
    using Sink = std::function<void(const std::string& text)>;

    // A null sink writes to the process's error output; a line it cannot
    // take, its reader gone, is dropped without a SIGPIPE.
    explicit ErrorLog(Sink sink = {});

    // The error and the socket error (an errno value, 0 for none).
    void error(int connection, const std::string& text, int socketError) const;
    // A line of its own, written as it is.
    void write(const std::string& text) const;

    // The text of the socket error of that errno value: the socket layer's
    // own texts where the codes correspond, else its number.
    static std::string socketErrorText(int socketError);

private:
    Sink m_Sink;
};
