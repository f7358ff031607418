#pragma once
// Runs a scope as a user without the right to bind reserved ports, as
// Kestrel runs for most people; nothing changes when the process is not
// root to begin with.

class UnprivilegedScope
{
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

private:
    bool m_Changed;
};
