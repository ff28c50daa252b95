// List boxes of the window system, behind opaque window handles.
//
// A host program owns its list boxes and passes their handles to the
// library, which fills and reads them only through send_message with the
// list-box messages below; it answers them as the window system's lists
// do. The host makes and drops its lists with their own calls, and plays
// the user's marks and current item with the same messages.
#pragma once

#include <cstdint>

namespace platform {

using window_handle = void*;

// The list-box messages and their codes.
inline constexpr unsigned LB_ADDSTRING = 0x180;     // lparam: the item text; result: its index
inline constexpr unsigned LB_RESETCONTENT = 0x184;  // empties the list
inline constexpr unsigned LB_SETSEL = 0x185;        // wparam: 1 mark, 0 unmark; lparam: index, -1 every item
inline constexpr unsigned LB_SETCURSEL = 0x186;     // wparam: index of the current item, -1 none
inline constexpr unsigned LB_GETSEL = 0x187;        // wparam: index; result: 1 selected, 0 not
inline constexpr unsigned LB_GETCURSEL = 0x188;     // result: the current item's index
inline constexpr unsigned LB_GETTEXT = 0x189;       // wparam: index, lparam: a buffer of
                                                    // LB_GETTEXTLEN + 1 bytes; result: the length
inline constexpr unsigned LB_GETTEXTLEN = 0x18A;    // wparam: index; result: the text's length
inline constexpr unsigned LB_GETCOUNT = 0x18B;      // result: the number of items

// The answer to a bad index, a list without current item or a handle that
// names no list box; LB_SETCURSEL answers it also when it clears the
// current item, as the window system's lists do.
inline constexpr long LB_ERR = -1;

// Any thread may send to any list. A message a list box does not know
// answers 0.
long send_message(window_handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

// --- The host's side -----------------------------------------------------

// Null when memory runs out.
window_handle create_listbox();
// False when the handle names no list box; else it names none afterwards.
bool destroy_listbox(window_handle window);
// True while the handle names a list box that create_listbox made.
bool is_listbox(window_handle window);

}  // namespace platform
