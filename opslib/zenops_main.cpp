// The zenops shared library. Its exported functions live in the interactive
// operations layer; zenops.map lists the names it exports.
#include "core/table.h"

namespace {
[[maybe_unused]] int (*const entry_points[])() = {&ZenInit, &ZenGFree};
}  // namespace
