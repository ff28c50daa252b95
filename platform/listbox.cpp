/*
 * Keeps every list box of the process in one registry behind a single mutex, keyed by a number
 * that is cast to the handle. Handles count up from the registry's next and are never reused.
 * send_message looks the list up and answers the whole message under the lock, so no other thread
 * can change or destroy the list while a message runs.
 */
#include "platform/listbox.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/c_text.h"

namespace platform {

namespace {

struct listbox {
    // items and selected always have the same length, index for index.
    std::vector<std::string> items;
    // current is -1 when no item is current.
    std::vector<bool> selected;
    int current = -1;
};

// The list boxes of the process, as the window system holds its windows:
// any thread may send a message to any list.
struct listbox_registry {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, listbox> boxes;
    std::uintptr_t next = 0x1000;
};

listbox_registry& registry() {
    static listbox_registry r;
    return r;
}

listbox* find(listbox_registry& r, window_handle window) {
    auto it = r.boxes.find(reinterpret_cast<std::uintptr_t>(window));
    return it == r.boxes.end() ? nullptr : &it->second;
}

bool valid_index(const listbox& box, std::uintptr_t i) { return i < box.items.size(); }

}  // namespace

long send_message(window_handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    listbox* box = find(r, window);
    if (box == nullptr) return LB_ERR;
    switch (message) {
        case LB_ADDSTRING: {
            box->items.push_back(c_text(reinterpret_cast<const char*>(lparam)));
            box->selected.push_back(false);
            // The result is the new item's index: the third item added answers 2.
            return static_cast<long>(box->items.size()) - 1;
        }
        case LB_RESETCONTENT:
            box->items.clear();
            box->selected.clear();
            box->current = -1;
            return 0;
        case LB_SETSEL:
            if (lparam == -1) {
                // An lparam of -1 marks or unmarks every item at once.
                box->selected.assign(box->items.size(), wparam != 0);
                return 0;
            }
            // Any other negative index is a bad index.
            if (lparam < 0 || !valid_index(*box, static_cast<std::uintptr_t>(lparam))) return LB_ERR;
            box->selected[static_cast<std::size_t>(lparam)] = wparam != 0;
            return 0;
        case LB_SETCURSEL:
            // wparam is unsigned, so -1 arrives as its largest value; the cast brings it back to
            // -1 before the index check.
            if (static_cast<std::intptr_t>(wparam) == -1) {
                box->current = -1;
                return LB_ERR;
            }
            if (!valid_index(*box, wparam)) return LB_ERR;
            box->current = static_cast<int>(wparam);
            return box->current;
        case LB_GETSEL:
            if (!valid_index(*box, wparam)) return LB_ERR;
            return box->selected[wparam] ? 1 : 0;
        case LB_GETCURSEL:
            return box->current < 0 ? LB_ERR : box->current;
        case LB_GETTEXT: {
            // The caller's buffer must hold the text and its terminating zero. The result does not
            // count that zero.
            if (!valid_index(*box, wparam) || lparam == 0) return LB_ERR;
            const std::string& text = box->items[wparam];
            std::memcpy(reinterpret_cast<char*>(lparam), text.c_str(), text.size() + 1);
            return static_cast<long>(text.size());
        }
        case LB_GETTEXTLEN:
            if (!valid_index(*box, wparam)) return LB_ERR;
            return static_cast<long>(box->items[wparam].size());
        case LB_GETCOUNT:
            return static_cast<long>(box->items.size());
        default:
            // A message a list box does not know answers 0.
            return 0;
    }
}

window_handle create_listbox() {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    try {
        const std::uintptr_t id = r.next;
        // next advances only after the insert succeeds, so a creation that throws bad_alloc uses
        // up no number.
        r.boxes.emplace(id, listbox{});
        r.next += 0x10;
        return reinterpret_cast<window_handle>(id);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool destroy_listbox(window_handle window) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // erase reports 1 only when the handle named a list.
    return r.boxes.erase(reinterpret_cast<std::uintptr_t>(window)) == 1;
}

bool is_listbox(window_handle window) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return find(r, window) != nullptr;
}

}  // namespace platform
