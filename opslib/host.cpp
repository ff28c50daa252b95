// The host's side of the dialogue as zenops exports it: the library's list
// boxes and the handlers of its message boxes and of its messages. No
// exception leaves them.
#include "opslib/codes.h"
#include "opslib/ops_state.h"
#include "platform/host_handler.h"
#include "platform/listbox.h"
#include "platform/messages.h"
#include "platform/msgbox.h"

namespace {
// The public numbers are the library's own: taken here before the public
// header's macros stand for the platform's names.
constexpr unsigned platform_messages[] = {platform::LB_ADDSTRING, platform::LB_RESETCONTENT, platform::LB_SETSEL,
                                          platform::LB_SETCURSEL, platform::LB_GETSEL,       platform::LB_GETCURSEL,
                                          platform::LB_GETTEXT,   platform::LB_GETTEXTLEN,   platform::LB_GETCOUNT};
constexpr long platform_lb_err = platform::LB_ERR;
constexpr unsigned platform_mb_ok = platform::MB_OK;
constexpr int platform_idok = platform::IDOK;
}  // namespace

#include "opslib/zenops_host.h"

namespace {
constexpr unsigned public_messages[] = {LB_ADDSTRING, LB_RESETCONTENT, LB_SETSEL,     LB_SETCURSEL, LB_GETSEL,
                                        LB_GETCURSEL, LB_GETTEXT,      LB_GETTEXTLEN, LB_GETCOUNT};
constexpr bool same_messages() {
    for (std::size_t i = 0; i < sizeof public_messages / sizeof public_messages[0]; ++i) {
        if (public_messages[i] != platform_messages[i]) return false;
    }
    return true;
}
static_assert(same_messages() && LB_ERR == platform_lb_err && MB_OK == platform_mb_ok && IDOK == platform_idok);
}  // namespace

extern "C" zenops_window zen_listbox_create(void) {
    return c_guarded<zenops_window>(nullptr, nullptr, [] { return platform::create_listbox(); });
}

extern "C" int zen_listbox_destroy(zenops_window list) {
    return ops_guarded([&] { return platform::destroy_listbox(list) ? ops_ok : ops_names_nothing; });
}

extern "C" intptr_t zen_send_message(zenops_window list, unsigned int message, uintptr_t wparam, intptr_t lparam) {
    // LB_ERR for an item there is no room for, as for any other failure.
    return c_guarded<intptr_t>(LB_ERR, LB_ERR, [&]() -> intptr_t {
        return platform::send_message(list, message, wparam, lparam);
    });
}

extern "C" void zenops_set_message_box_handler(zen_message_box_handler handler, void* context) {
    c_guarded([&] { platform::set_message_box_handler(handler, context); });
}

extern "C" void zenops_set_message_handler(zen_message_handler handler, void* context) {
    c_guarded([&] { platform::set_message_handler(handler, context); });
}

extern "C" int zenops_calls_waiting_in_set(int waiting) {
    return c_guarded(0, 0, [&] { return static_cast<int>(platform::count_this_threads_calls_waiting(waiting != 0)); });
}
