// The zenops shared library. Its exported functions live in the interactive
// operations layer; zenops.map lists the names it exports.
#include "core/table.h"
#include "opslib/zenops.h"
#include "opslib/zenops_host.h"

namespace {
[[maybe_unused]] const void* const entry_points[] = {
    reinterpret_cast<const void*>(&ZenInit),        reinterpret_cast<const void*>(&ZenGFree),
    reinterpret_cast<const void*>(&getvalue),       reinterpret_cast<const void*>(&srvalues),
    reinterpret_cast<const void*>(&zoomvar),        reinterpret_cast<const void*>(&getcodes),
    reinterpret_cast<const void*>(&utbild),         reinterpret_cast<const void*>(&utbild2),
    reinterpret_cast<const void*>(&bvalue),         reinterpret_cast<const void*>(&tabsel),
    reinterpret_cast<const void*>(&chgtxtcontents), reinterpret_cast<const void*>(&vardelete),
    reinterpret_cast<const void*>(&chgdec),         reinterpret_cast<const void*>(&chgtxt),
    reinterpret_cast<const void*>(&ctvalues2003),   reinterpret_cast<const void*>(&varorder),
    reinterpret_cast<const void*>(&valorder),       reinterpret_cast<const void*>(&zen_listbox_create),
    reinterpret_cast<const void*>(&zen_listbox_destroy), reinterpret_cast<const void*>(&zen_send_message),
    reinterpret_cast<const void*>(&zenops_set_message_box_handler),
    reinterpret_cast<const void*>(&zenops_set_message_handler)};
}  // namespace
