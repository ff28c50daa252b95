// The exports of zenrun and zenconv (the exports' rows and the conversion
// library's), one per input, on a fuzzed table and the fuzzed side files
// that export reads: the map coordinates file (named by the MAP of the
// table's first variable), the GESMES code file, the label INI file of the
// text and worksheet exports and the TSD series INI beside the table. The
// input chooses its export (export_choice.h); the rest is cut at "\n--\n"
// into the table and those four files; table bytes that do not read as a
// table drive the table generator. The row reads its arguments from one
// INI query, as zenrun's dispatch reads them, and writes into a scratch
// folder (its companion files too): an export that fails must leave the
// folder empty.
#include <filesystem>
#include <string>
#include <vector>

#include "batch/dispatch.h"
#include "convlib/registration.h"
#include "core/reader/reader.h"
#include "export_choice.h"
#include "fuzz_support.h"
#include "platform/messages.h"
#include "tests/support/table_generator.h"

namespace {

namespace fs = std::filesystem;

std::string written(const char* name, const std::string& bytes) {
    const std::string path = fresh(name);
    platform::write_file(path, bytes);
    return path;
}

bool reads_as_table(const std::string& path) {
    auto in = platform::stream::open(path, "r");
    zt_table t = new_table();
    return in && metain(*in, t) == 0;
}

bool same_path(const std::string& a, const std::string& b) {
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// A coordinates file the row reads, when it lies in the coordinates folder
// itself (a MAP may name any path).
bool in_folder(const std::string& path, const std::string& folder) {
    const fs::path p = fs::path(path).lexically_normal();
    return path.find('\0') == std::string::npos && p.has_filename() &&
           p.parent_path() == fs::path(folder).lexically_normal();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<const export_registration*> rows = zenconv_registrations();
    const export_choice choice = choose_export(rows, {reinterpret_cast<const char*>(data), size});
    const std::vector<std::string> parts =
        fuzz_parts(reinterpret_cast<const std::uint8_t*>(choice.rest.data()), choice.rest.size(), 5);
    std::string table = written("exports_in.zt", parts[0]);
    if (!reads_as_table(table)) {
        byte_picker pick{reinterpret_cast<const std::uint8_t*>(parts[0].data()), parts[0].size()};
        table = written("exports_in.zt", testing_support::generate_table(pick));
    }

    // The output's name chooses some forms (graph or matrix, WKS or WK1);
    // the size chooses the switches of zenconv's own exports: the TSD
    // series left out or not, the dBase marker number (0, -1, a NaN), the
    // re-save's code page, KEYS form and copy.
    static constexpr const char* names[] = {"o.txt", "o.gra", "o.wk1"};
    static constexpr const char* markers[] = {"0", "-1074790400", "2146959360"};
    const std::string folder = fuzz_dir() + "/out";
    const std::string out = folder + "/" + names[size % 3];
    const std::string coordinates = fuzz_dir() + "/coordinates";
    const std::string code_file = fuzz_dir() + "/exports_codes.ini";
    const std::string labels = fuzz_dir() + "/exports_labels.ini";
    // The series INI lies in the table's folder, named by its file name.
    const std::string series = fuzz_dir() + "/exports_series.ini";
    const std::string switches = "writeUnmatched=" + std::to_string(size / 3 % 2) + "\r\nhigh=" +
                                 markers[size / 6 % 3] + "\r\nansi=" + std::to_string(size / 18 % 2) +
                                 "\r\nkeys=" + std::to_string(size / 36 % 3) +
                                 "\r\nverbatim=" + std::to_string(size / 108 % 2) + "\r\n";
    const std::string query =
        written("exports_query.ini",
                "[Files]\r\nInfile=" + table + "\r\nOutfile=" + out + "\r\ntextfile=" + labels +
                    "\r\n[Query]\r\nFunction=any\r\nUnitVar=region\r\nseriesini=exports_series.ini\r\n"
                    "descript=Fuzzed\r\nsubject=Fuzz\r\nsetsubject=1\r\n" + switches +
                    "[Data]\r\ncoordinates=" + coordinates +
                    "\r\n[Gesmes]\r\nSender=S\r\nReceiver=R\r\nInterchangeMsg=I\r\nMessageRef=M\r\nDSN=D\r\n"
                    "Datastruct=T\r\nConf=F\r\nObsStatus=A\r\nCodeListOrg=O\r\nCodeFile=" + code_file +
                    "\r\nARRvar=1\r\nARR1=Q\r\n");
    ini_query q;
    q.path = query;
    q.infile = table;
    q.outfile = out;
    named_args args;
    if (read_named_args(q, *choice.row, args) != 0) return 0;

    // Only the side files the row reads are there, so that an input does
    // what it did whatever input came before it.
    const std::vector<std::string> reads = choice.row->reads ? choice.row->reads(args) : std::vector<std::string>{};
    auto read = [&](const std::string& path) {
        for (const std::string& r : reads) {
            if (same_path(r, path)) return true;
        }
        return false;
    };
    const std::pair<const std::string*, const std::string*> side_files[] = {
        {&code_file, &parts[2]}, {&labels, &parts[3]}, {&series, &parts[4]}};
    for (const auto& [path, bytes] : side_files) {
        platform::remove_file(*path);
        if (read(*path)) platform::write_file(*path, *bytes);
    }
    fs::remove_all(coordinates);
    fs::create_directories(coordinates);
    for (const std::string& r : reads) {
        if (in_folder(r, coordinates)) platform::write_file(r, parts[1]);
    }

    fs::remove_all(folder);
    fs::create_directories(folder);
    const int code = choice.row->call(args);
    // The libraries keep their messages for the caller: none is looked at.
    platform::take_messages();
    if (code != 0 && !fs::is_empty(folder)) __builtin_trap();
    return 0;
}
