// What every exported C function shares at its edge: the texts it is given
// and the guard that keeps anything thrown inside it from crossing into a
// C caller.
#pragma once

#include <new>
#include <string>

// A null pointer is an empty text, so no caller's null reaches a
// std::string.
inline std::string c_text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Runs the body of an exported function: a failure to get memory answers
// `no_memory`, anything else thrown answers `failure`, and nothing leaves
// it. Each subsystem names its answers once (export_guarded,
// ops_guarded); a function whose code table answers otherwise passes its
// own.
template <class Result, class Call>
Result c_guarded(Result no_memory, Result failure, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return no_memory;
    } catch (...) {
        return failure;
    }
}

// The same for a function without a result: what is thrown is dropped.
template <class Call>
void c_guarded(Call&& call) noexcept {
    try {
        call();
    } catch (...) {
    }
}
