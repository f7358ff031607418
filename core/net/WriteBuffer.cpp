/*
 * Keeps a QBuffer open for writing from construction on, so bytes can be appended at once; reset
 * empties and reopens it.
 */
#include "core/net/WriteBuffer.h"

WriteBuffer::WriteBuffer()
{
    open(QIODevice::WriteOnly);
}

WriteBuffer* WriteBuffer::copy() const
{
    auto* other = new WriteBuffer;
    other->append(bytes());
    return other;
}

bool WriteBuffer::reset()
{
    close();
    setData(QByteArray());
    return open(QIODevice::WriteOnly);
}

void WriteBuffer::append(const char* data, qint64 length)
{
    // A zero or negative length writes nothing.
    if (length > 0)
        write(data, length);
}
