// Streams over bytes held in memory, with the modes and the interface of
// the file streams, so that whatever writes or reads a stream can be run
// without a file.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "platform/stream.h"

namespace platform {

inline constexpr std::size_t unlimited_capacity = std::numeric_limits<std::size_t>::max();

// A stream on bytes, which must outlive it. mode is a C mode string as for
// stream::open: "r" reads bytes from their start; "w" empties them first;
// "a" writes after what they hold; a mode with '+' is refused, a memory
// stream either reads or writes. A missing 'b' means text mode.
// Written bytes reach the string when the stream flushes or closes. Writing
// more than capacity bytes in all fails from the first byte over, as a full
// disk does. Null for an unknown or refused mode.
stream_ptr open_memory(std::string& bytes, const char* mode, std::size_t capacity = unlimited_capacity);

}  // namespace platform
