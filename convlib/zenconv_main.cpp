// The zenconv shared library. Its exported functions live in the exports
// and the conversion library; zenconv.map lists the names it exports.
#include "core/table.h"
// The public header beside the exports' own declarations, so that the two
// cannot differ.
#include "convlib/zenconv.h"
#include "convlib/nsdkonv.h"
#include "exports/dbase/dbase.h"
#include "exports/lotus/lotus.h"
#include "exports/text/text.h"
#include "platform/c_text.h"
#include "platform/messages.h"

namespace {
// Keeps the entry points referenced so that the linker keeps their units.
[[maybe_unused]] int (*const entry_points[])() = {&ZenInit, &ZenGFree};
}  // namespace

extern "C" void zenconv_set_message_handler(zen_message_handler handler, void* context) {
    c_guarded([&] { platform::set_message_handler(handler, context); });
}
