#include "operations/marking.h"

#include "platform/decimal.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view item) {
    while (!item.empty() && is_blank(item.front())) item.remove_prefix(1);
    while (!item.empty() && is_blank(item.back())) item.remove_suffix(1);
    return item;
}

// The number an item names: 0 for an item that is not all digits, -1 for
// one too long to be any value's number.
long long item_number(std::string_view item) {
    if (item.size() > 9) return -1;
    return platform::digits_number(item).value_or(0);
}

// Calls f on each trimmed item of a comma-separated list.
template <class F>
void for_each_item(std::string_view list, F f) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        if (!f(trimmed(list.substr(start, end - start)))) return;
        start = end + 1;
    }
}

}  // namespace

int mark_selection(std::string_view selection, std::vector<int>& marks) {
    const long long count = static_cast<long long>(marks.size());
    // Every item is checked before anything is marked, so that a refused
    // string leaves the marks as they were.
    std::vector<long long> numbers;
    bool outside = false;
    for_each_item(selection, [&](std::string_view item) {
        if (item.empty()) return true;
        const long long n = item_number(item);
        if (n < 1 || n > count) {
            outside = true;
            return false;
        }
        numbers.push_back(n);
        return true;
    });
    if (outside) return marking_outside_values;
    long long previous = 0;
    for (long long n : numbers) {
        if (n <= previous) break;
        marks[static_cast<std::size_t>(n - 1)] = 1;
        previous = n;
    }
    return marking_ok;
}

bool parse_positions(std::string_view list, std::vector<long long>& out) {
    out.clear();
    if (trimmed(list).empty()) return true;
    bool ok = true;
    for_each_item(list, [&](std::string_view item) {
        const long long n = item_number(item);
        if (n < 1) {
            ok = false;
            return false;
        }
        out.push_back(n);
        return true;
    });
    return ok;
}
