#pragma once
// The comments that open and end a connection in the protocol log; a replay
// makes and ends its connections by them.

#include <QString>

namespace logComments {
inline QString newConnection()
{
    return QStringLiteral("NEW");
}
inline QString endOfConnection()
{
    return QStringLiteral("end of connection");
}
} // namespace logComments
