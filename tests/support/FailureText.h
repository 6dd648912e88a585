#pragma once

#include <exception>
#include <string>

namespace PalaceTest {

// The message of the exception a call raises, or "" when it raises none.
template <class F>
std::string FailureText(F&& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "";
}

} // namespace PalaceTest
