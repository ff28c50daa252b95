/*
 * Looks arguments up by name for export registration rows and lists every export's row in dispatch
 * order. text and number share held, which throws std::logic_error when a name is absent or holds
 * the other type. set changes an existing argument in place or appends a new one.
 * export_registrations hands out a span over a function-local static array that is built on first
 * call.
 */
#include "exports/frame/registration.h"

#include <stdexcept>

#include "exports/excel/excel.h"
#include "exports/graph/graph.h"
#include "exports/delimited/delimited.h"
#include "exports/html/asp.h"
#include "exports/html/html_pages.h"
#include "exports/dbase/dbase.h"
#include "exports/lotus/lotus.h"
#include "exports/gesmes/gesmes.h"
#include "exports/kml/kml.h"
#include "exports/text/text.h"
#include "exports/tsd/tsd.h"
#include "exports/xml/cube.h"
#include "exports/xml/sdmx.h"
#include "exports/xml/xdf.h"

namespace {

// The value of the argument called name, as a T.
template <class T>
const T& held(const named_args& args, std::string_view name, std::string_view kind) {
    // Linear scan in stored order; the first argument with the name decides the result, so a later
    // duplicate is never seen.
    for (const named_value& v : args.values) {
        if (v.name != name) continue;
        // get_if yields null for the other alternative, so asking number of a text argument throws
        // instead of converting.
        if (const T* value = std::get_if<T>(&v.value)) return *value;
        throw std::logic_error("the argument " + std::string(name) + " holds no " + std::string(kind));
    }
    throw std::logic_error("no argument is called " + std::string(name));
}

}  // namespace

const std::string& named_args::text(std::string_view name) const { return held<std::string>(*this, name, "text"); }

int named_args::number(std::string_view name) const { return held<int>(*this, name, "number"); }

void named_args::set(std::string_view name, std::variant<int, std::string> value) {
    for (named_value& v : values) {
        if (v.name == name) {
            // Replacing in place keeps the argument at its position, so the order of the rows is
            // kept.
            v.value = std::move(value);
            return;
        }
    }
    values.push_back({std::string(name), std::move(value)});
}

std::vector<std::string> label_ini_read(const named_args& args) { return {args.text(shared_args::textfile.name)}; }

std::span<const export_registration* const> export_registrations() {
    // One line per export: its row, kept beside the export.
    static const export_registration* const rows[] = {
        &text_registration,
        &graph_registration,
        &reltable_registration,
        &excel_registration,
        &html1_registration,
        &html2_registration,
        &asp_registration,
        &prnmatrix_registration,
        &prntable_registration,
        &cellkonv_registration,
        &dbase1_registration,
        &dbase2_registration,
        &dbase3_registration,
        &dbase4_registration,
        &lotus_registration,
        &kml_registration,
        &kml2_registration,
        &kml3_registration,
        &gesmes_registration,
        &arekonv_registration,
        &cube_registration,
        &xdf_registration,
        &sdmx_registration,
    };
    // The span views static storage, so it stays valid after the return.
    return rows;
}
