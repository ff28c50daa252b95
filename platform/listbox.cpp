#include "platform/listbox.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct listbox {
    std::vector<std::string> items;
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
            const char* text = reinterpret_cast<const char*>(lparam);
            box->items.emplace_back(text == nullptr ? "" : text);
            box->selected.push_back(false);
            return static_cast<long>(box->items.size()) - 1;
        }
        case LB_RESETCONTENT:
            box->items.clear();
            box->selected.clear();
            box->current = -1;
            return 0;
        case LB_GETSEL:
            if (!valid_index(*box, wparam)) return LB_ERR;
            return box->selected[wparam] ? 1 : 0;
        case LB_GETCURSEL:
            return box->current < 0 ? LB_ERR : box->current;
        case LB_GETTEXT: {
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
            return 0;
    }
}

window_handle create_listbox() {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::uintptr_t id = r.next;
    r.next += 0x10;
    r.boxes.emplace(id, listbox{});
    return reinterpret_cast<window_handle>(id);
}

void destroy_listbox(window_handle window) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.boxes.erase(reinterpret_cast<std::uintptr_t>(window));
}

bool listbox_select(window_handle window, int item, bool selected) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    listbox* box = find(r, window);
    if (box == nullptr || item < 0 || !valid_index(*box, static_cast<std::uintptr_t>(item))) return false;
    box->selected[static_cast<std::size_t>(item)] = selected;
    return true;
}

bool listbox_set_current(window_handle window, int item) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    listbox* box = find(r, window);
    if (box == nullptr) return false;
    if (item != -1 && (item < 0 || !valid_index(*box, static_cast<std::uintptr_t>(item)))) return false;
    box->current = item;
    return true;
}

std::vector<std::string> listbox_items(window_handle window) {
    listbox_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    listbox* box = find(r, window);
    return box == nullptr ? std::vector<std::string>{} : box->items;
}

}  // namespace platform
