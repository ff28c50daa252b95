// The zenops shared library. Its exported functions live in the interactive
// operations layer; zenops.map lists the names it exports.
#include "core/table.h"
#include "opslib/zenops.h"

namespace {
[[maybe_unused]] const void* const entry_points[] = {
    reinterpret_cast<const void*>(&ZenInit), reinterpret_cast<const void*>(&ZenGFree),
    reinterpret_cast<const void*>(&getvalue), reinterpret_cast<const void*>(&srvalues),
    reinterpret_cast<const void*>(&zoomvar), reinterpret_cast<const void*>(&getcodes)};
}  // namespace
