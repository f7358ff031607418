#pragma once
// A byte buffer that collects what arrives until it is complete.

#include <QBuffer>

class WriteBuffer : public QBuffer
{
public:
    WriteBuffer();
    // A new buffer holding the same bytes.
    WriteBuffer* copy() const;
    // Empties the buffer and opens it for writing again.
    bool reset() override;
    void append(const char* data, qint64 length);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    const QByteArray& bytes() const { return buffer(); }
};
