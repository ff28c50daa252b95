/*
 * Builds the INI dispatch, one dispatch_row for each registered operation and export. Each row has
 * a read closure that fills argument values from the query and a call closure that hands them to
 * the registration's call. read_rows walks a registration's arguments in order: it reads plain
 * keys through read_key, and at the first custom argument it runs the row's own read_ini hook
 * once. query_keys and row_keys give those hooks access to the query. find_dispatch_row then picks
 * the row for the query's Function name.
 */
#include "batch/dispatch.h"

#include "platform/profile.h"

namespace {

// The keys of the query as an export's reading hook reads them.
class query_keys final : public ini_keys {
public:
    // Holds a reference to the query, so it must not outlive it; each method forwards to the query
    // readers, the profile reader or fail.
    explicit query_keys(ini_query& q) : q_(q) {}
    std::string text(std::string_view section, std::string_view key, std::size_t limit,
                     std::string_view default_value) override {
        return read_text(q_, section, key, limit, default_value);
    }
    int number(std::string_view section, std::string_view key, std::size_t limit) override {
        return read_number(q_, section, key, limit);
    }
    std::vector<std::string> section_keys(std::string_view section) override {
        return platform::profile_section_keys(q_.path, section);
    }
    int fail(int code) override { return ::fail(q_, code); }

private:
    ini_query& q_;
};

// Reads the rows' arguments in order: a key row by the dispatch, the
// key_read::custom ones by the row's own reader, once, where the first of
// them stands. `set` takes a value read by the dispatch; `stop` tells
// whether a key's failure ends the reading at once.
template <class Arg, class Reader, class Set>
int read_rows(ini_query& q, std::span<const Arg> args, Reader own, Set set, bool stop) {
    // Makes sure the row's own reader runs at most once, however many custom arguments the row
    // has.
    bool own_read = false;
    for (const Arg& arg : args) {
        const ini_source& from = arg.ini;
        if (from.how == key_read::custom) {
            // When a row has custom arguments but no own reader, they are skipped and get no
            // value.
            if (own_read || own == nullptr) continue;
            own_read = true;
            // A non-zero code from the own reader ends the reading at once, whatever stop says.
            if (int code = own(); code != 0) return code;
            continue;
        }
        set(arg, read_key(q, from.how, from.section, from.key, from.limit, from.default_value));
        // With stop, the first failing key ends the reading. Without it, reading goes on, and the
        // failure recorded in q.failure is returned at the end.
        if (stop && q.failure != 0) return q.failure;
    }
    return q.failure;
}

}  // namespace

arg_value read_key(ini_query& q, key_read how, std::string_view section, std::string_view key,
                   std::size_t limit, std::string_view default_value) {
    // Text and number keys are read from the query. The other ways take values the query already
    // holds or derives, or return constants. key_read::custom falls through and yields 0, as those
    // keys belong to the row's own reader.
    switch (how) {
        case key_read::text: return read_text(q, section, key, limit, default_value);
        case key_read::number: return read_number(q, section, key, limit, default_value);
        case key_read::setting: return data_number(q, key);
        case key_read::infile: return q.infile;
        case key_read::outfile: return q.outfile;
        case key_read::query_path: return q.path;
        case key_read::symbols: return symbol_string(q);
        case key_read::label_ini: return label_ini_name(q);
        case key_read::rounding: return rounding_flag(q);
        case key_read::decimal_point: return decimal_point(q);
        case key_read::delimiter: return delimiter(q);
        case key_read::title_words: return title_words(q);
        case key_read::value_list: return value_list(q, section);
        case key_read::zero: return 0;
        case key_read::empty_text: return std::string();
        case key_read::custom: break;
    }
    return 0;
}

dispatch_rows dispatch_table(std::span<const export_registration* const> exports) {
    dispatch_rows rows;
    // Operation rows come before export rows, and find_dispatch_row returns the first match. So a
    // Function name that both offer resolves to the operation.
    for (const operation_registration& r : operation_registrations()) rows.push_back(registered_row(r));
    for (const export_registration* r : exports) rows.push_back(registered_row(*r));
    return rows;
}

namespace {

// The row of a registration: its arguments are read into Values, which
// its call takes as they are.
template <class Registration, class Values>
dispatch_row row_of(const Registration& registration, int (*read)(ini_query&, const Registration&, Values&)) {
    dispatch_row row;
    for (std::string_view f : registration.functions) row.functions.emplace_back(f);
    row.export_name = std::string(registration.export_name);
    // The closures keep a pointer to the registration, so the registration must outlive the row.
    const Registration* r = &registration;
    row.read = [r, read](ini_query& q, export_args& args) {
        Values values;
        // Values are read into a fresh object and moved into args only on success; on failure args
        // is left as it was.
        if (int code = read(q, *r, values); code != 0) return code;
        args = std::move(values);
        return 0;
    };
    // Without a call, row.call stays empty, and find_dispatch_row then skips the row.
    if (r->call != nullptr) {
        // std::get<Values> expects args filled by this row's read; args holding the other
        // alternative would throw std::bad_variant_access.
        row.call = [r](const export_args& args) { return r->call(std::get<Values>(args)); };
    }
    return row;
}

// The values in the order of the row's arguments, as the XML dispatch
// gives them: a row's own reader sets its arguments in the order it reads
// their keys.
void in_row_order(const operation_registration& row, operation_values& values) {
    // A value whose name no argument carries is dropped, and an argument without a value is left
    // out.
    operation_values ordered;
    for (const operation_arg& arg : row.args) {
        if (const arg_value* v = values.find(arg.name)) ordered.values.push_back({arg.name, *v});
    }
    values = std::move(ordered);
}

}  // namespace

dispatch_row registered_row(const export_registration& registration) {
    dispatch_row row = row_of(registration, read_named_args);
    // An export's reads list becomes the row's inputs; without it, inputs stays empty.
    if (const export_registration* r = &registration; r->reads != nullptr) {
        row.inputs = [r](const export_args& args) { return r->reads(std::get<named_args>(args)); };
    }
    // companions is copied only when set; otherwise the row keeps its empty default.
    if (registration.companions != nullptr) row.companions = registration.companions;
    return row;
}

dispatch_row registered_row(const operation_registration& registration) {
    dispatch_row row = row_of(registration, read_operation_args);
    if (const operation_registration* r = &registration; r->inputs != nullptr) {
        row.inputs = [r](const export_args& args) { return r->inputs(std::get<operation_values>(args)); };
    }
    return row;
}

int read_named_args(ini_query& q, const export_registration& registration, named_args& args) {
    query_keys keys(q);
    // The own-reader closure captures keys and args by reference; it is only called inside
    // read_rows, while both still exist.
    auto own = registration.read_ini == nullptr
                   ? std::function<int()>()
                   : std::function<int()>([&] { return registration.read_ini(keys, args); });
    return read_rows<export_arg>(
        q, registration.args, own,
        [&args](const export_arg& arg, arg_value value) {
            if (const int* n = std::get_if<int>(&value)) {
                args.set(arg.name, *n);
            } else if (std::string* t = std::get_if<std::string>(&value)) {
                args.set(arg.name, std::move(*t));
            }
        },
        true);
}

int read_operation_args(ini_query& q, const operation_registration& registration, operation_values& values) {
    row_keys keys(q, registration, values);
    auto own = registration.read_ini == nullptr
                   ? std::function<int()>()
                   : std::function<int()>([&] { return registration.read_ini(keys); });
    const int code = read_rows<operation_arg>(
        q, registration.args, own,
        [&values](const operation_arg& arg, arg_value value) { values.set(arg.name, std::move(value)); }, false);
    // Puts the values in argument order even when reading failed; the code is returned afterwards.
    in_row_order(registration, values);
    return code;
}

// Skips rows lacking a call or a read, compares without regard to case, and returns the first
// match.
const dispatch_row* find_dispatch_row(const dispatch_rows& rows, std::string_view name) {
    for (const dispatch_row& row : rows) {
        if (!row.call || !row.read) continue;
        for (const std::string& function : row.functions) {
            if (equal_ignoring_case(function, name)) return &row;
        }
    }
    return nullptr;
}

// Unlike find_dispatch_row, compares the export name exactly and returns rows without a call too,
// so a call can be set on them.
dispatch_row* find_export_row(dispatch_rows& rows, std::string_view export_name) {
    for (dispatch_row& row : rows) {
        if (row.export_name == export_name) return &row;
    }
    return nullptr;
}
