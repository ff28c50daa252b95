// List boxes of the window system, behind opaque window handles.
//
// A host program owns its list boxes and passes their handles to the
// library, which fills and reads them only through send_message with the
// list-box messages below; it answers them as the window system's lists
// do. The host's side (creating a list, the user's marks and current item)
// has its own calls, which the library never uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using window_handle = void*;

// The list-box messages and their codes.
inline constexpr unsigned LB_ADDSTRING = 0x180;     // lparam: the item text; result: its index
inline constexpr unsigned LB_RESETCONTENT = 0x184;  // empties the list
inline constexpr unsigned LB_GETSEL = 0x187;        // wparam: index; result: 1 selected, 0 not
inline constexpr unsigned LB_GETCURSEL = 0x188;     // result: the current item's index
inline constexpr unsigned LB_GETTEXT = 0x189;       // wparam: index, lparam: a buffer of
                                                    // LB_GETTEXTLEN + 1 bytes; result: the length
inline constexpr unsigned LB_GETTEXTLEN = 0x18A;    // wparam: index; result: the text's length
inline constexpr unsigned LB_GETCOUNT = 0x18B;      // result: the number of items

// The answer to a bad index, a list without current item or a handle that
// names no list box.
inline constexpr long LB_ERR = -1;

long send_message(window_handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

// --- The host's side -----------------------------------------------------

window_handle create_listbox();
// The handle names no list box afterwards.
void destroy_listbox(window_handle window);
// The user's mark of item i; false for a bad index or handle.
bool listbox_select(window_handle window, int item, bool selected);
// The current item (-1: none); false for a bad index or handle.
bool listbox_set_current(window_handle window, int item);
// The items in list order (empty for an unknown handle).
std::vector<std::string> listbox_items(window_handle window);

}  // namespace platform
