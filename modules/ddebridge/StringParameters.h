#pragma once
// The string parameters of a front call, popped into buffers of fixed sizes.
// A value that does not fit its buffer is refused, never cut: a cut name
// would address another conversation, a cut value say something else.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/protocol/FrontEndInterface.h"

class StringParameters
{
public:
    // Pops one parameter per buffer size, given in the order in which the
    // application passes the parameters (they are popped last first).
    StringParameters(const frontEndInterface* frontEnd, std::initializer_list<std::size_t> bufferSizes);

    // False when a value did not fit its buffer or was missing.
    bool fit() const { return m_Fit; }
    // A null value reads as empty.
    const std::string& at(std::size_t index) const { return m_Values.at(index); }

private:
    std::vector<std::string> m_Values;
    bool m_Fit = true;
};
