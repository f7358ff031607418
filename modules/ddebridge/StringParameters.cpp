#include "modules/ddebridge/StringParameters.h"

#include <iterator>

StringParameters::StringParameters(const frontEndInterface* frontEnd, std::initializer_list<std::size_t> bufferSizes)
    : m_Values(bufferSizes.size())
{
    std::size_t index = bufferSizes.size();
    for (auto size = std::rbegin(bufferSizes); size != std::rend(bufferSizes); ++size) {
        --index;
        std::vector<char> buffer(*size);
        buffer.front() = '\0';
        // The length answers the bytes written, or the full length of a value
        // that did not fit; an empty stack leaves it as it is.
        short length = short(*size);
        short isNull = 0;
        frontEnd->popString(buffer.data(), &length, &isNull);
        if (length < 0 || std::size_t(length) >= *size)
            m_Fit = false;
        else
            m_Values[index].assign(buffer.data(), std::size_t(length));
    }
}
