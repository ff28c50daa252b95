// The road of the HTML pages and the HTML fragment: the notes re-flowed
// plain to 1000 columns, one symbol slot per marker, data-note markers, the
// table's ROUNDING, the output in binary mode. The cells stream: a row is
// written as soon as its cells came.
#pragma once

#include <string_view>

#include "exports/frame/frame.h"

constexpr export_road html_road(std::string_view name) {
    return {
        .name = name,
        .input = export_input_kind::path,
        .reflow = notes_reflow::plain_1000,
        .data = cell_data::streamed,
        .symbols = symbols_source::slots,
        .markers = datanote_use::always,
        .table_rounding = true,
        .output_mode = "w+b",
        .file_error = export_code::file_error,
    };
}
