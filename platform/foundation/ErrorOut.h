// The refusal of a call that reports its error through an optional out-parameter: the message goes
// to *error when the caller asked for it, and the call answers false.
#pragma once

#include <string>
#include <utility>

namespace platform {

inline bool failWith(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

}  // namespace platform
