// The zenconv shared library. Its exported functions live in the exports
// and the conversion library; zenconv.map lists the names it exports.
#include "core/table.h"

namespace {
// Keeps the entry points referenced so that the linker keeps their units.
[[maybe_unused]] int (*const entry_points[])() = {&ZenInit, &ZenGFree};
}  // namespace
