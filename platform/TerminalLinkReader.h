#pragma once
// Cuts what a terminal program reads from its client into the messages of
// the link (see TerminalLink.h): a plain class without a socket, fed the
// bytes as they come. A kind that is not known, or a length above
// TerminalLink::maxPayload, breaks the input for good; what it holds is
// then at most one message and the last bytes fed.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "platform/TerminalLink.h"

namespace platform {

class TerminalLinkReader
{
public:
    struct Message
    {
        TerminalLink::Kind kind;
        quint64 number;
        QByteArray payload;
    };

    void append(QByteArrayView bytes);
    // The next whole message; none while it is still coming, or once the
    // input is broken.
    std::optional<Message> next();
    bool isBroken() const { return m_Broken; }

private:
    QByteArray m_Buffer;
    // Where the next message begins in the buffer.
    qsizetype m_Start = 0;
    bool m_Broken = false;
};

} // namespace platform
