// Every export of zenrun and zenconv (the exports' rows and the conversion
// library's) on a fuzzed table and fuzzed side files: the map coordinates
// file (named by the MAP of the table's first variable), the GESMES code
// file, the label INI file of the text and worksheet exports and the TSD
// series INI beside the table. The input is cut at "\n--\n" into the
// table and those four files; table bytes that do not read as a table
// drive the table generator. Each row reads its arguments from one INI
// query, as zenrun's dispatch reads them, and writes into a scratch folder
// (its companion files too): an export that fails must leave the folder
// empty.
#include <filesystem>
#include <string>

#include "batch/dispatch.h"
#include "convlib/registration.h"
#include "core/reader/reader.h"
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

// The MAP of the table's first variable when it names a file of the
// coordinates folder; empty otherwise.
std::string map_of(const std::string& table) {
    auto in = platform::stream::open(table, "r");
    zt_table t = new_table();
    if (!in || metain(*in, t) != 0 || t.variables.empty()) return {};
    const std::string& map = t.variables.front().map;
    if (map.empty() || map.size() > 200 || map.find_first_of(std::string("/\\:\0", 4)) != std::string::npos ||
        map.find("..") != std::string::npos) {
        return {};
    }
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz_parts(data, size, 5);
    std::string table = written("exports_in.zt", parts[0]);
    if (map_of(table).empty()) {
        zt_table t = new_table();
        auto in = platform::stream::open(table, "r");
        if (!in || metain(*in, t) != 0) {
            byte_picker pick{reinterpret_cast<const std::uint8_t*>(parts[0].data()), parts[0].size()};
            table = written("exports_in.zt", testing_support::generate_table(pick));
        }
    }
    const std::string coordinates = fuzz_dir() + "/coordinates";
    fs::remove_all(coordinates);
    fs::create_directories(coordinates);
    if (const std::string map = map_of(table); !map.empty()) {
        platform::write_file(coordinates + "/" + map + ".txt", parts[1]);
    }
    const std::string code_file = written("exports_codes.ini", parts[2]);
    const std::string labels = written("exports_labels.ini", parts[3]);
    // The series INI lies in the table's folder, named by its file name.
    written("exports_series.ini", parts[4]);

    // The output's name chooses some forms (graph or matrix, WKS or WK1);
    // the size chooses the switches of zenconv's own exports: the TSD
    // series left out or not, the dBase marker number (0, -1, a NaN), the
    // re-save's code page, KEYS form and copy.
    static constexpr const char* names[] = {"o.txt", "o.gra", "o.wk1"};
    static constexpr const char* markers[] = {"0", "-1074790400", "2146959360"};
    const std::string folder = fuzz_dir() + "/out";
    const std::string out = folder + "/" + names[size % 3];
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
    static const std::vector<const export_registration*> rows = zenconv_registrations();
    for (const export_registration* row : rows) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ini_query q;
        q.path = query;
        q.infile = table;
        q.outfile = out;
        named_args args;
        if (read_named_args(q, *row, args) != 0) continue;
        const int code = row->call(args);
        // The libraries keep their messages for the caller: none is looked at.
        platform::take_messages();
        if (code != 0 && !fs::is_empty(folder)) __builtin_trap();
    }
    return 0;
}
