// The texts that exported C functions are given: a null pointer is an
// empty text, so no caller's null reaches a std::string.
#pragma once

#include <string>

inline std::string c_text(const char* text) { return text == nullptr ? std::string() : std::string(text); }
