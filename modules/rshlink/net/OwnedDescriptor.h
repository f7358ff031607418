#pragma once
// A descriptor that is closed with the object.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

class OwnedDescriptor
{
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int descriptor)
        : m_Descriptor(descriptor)
    {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept
        : m_Descriptor(other.release())
    {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    int get() const { return m_Descriptor; }
    bool isValid() const { return m_Descriptor >= 0; }
    int release() { return std::exchange(m_Descriptor, -1); }
    void reset(int descriptor = -1)
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
        m_Descriptor = descriptor;
    }

    // Both ends of a new pipe, closed at an exec; false with errno set when
    // none could be made.
    static bool makePipe(OwnedDescriptor& readEnd, OwnedDescriptor& writeEnd)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        return true;
    }

    // Both ends of a new stream socket pair, closed at an exec; false with
    // errno set when none could be made.
    static bool makeSocketPair(OwnedDescriptor& one, OwnedDescriptor& other)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        one.reset(ends[0]);
        other.reset(ends[1]);
        return true;
    }

private:
    int m_Descriptor = -1;
};
