// Every registered export on a fuzzed table and fuzzed side files: the map
// coordinates file (named by the MAP of the table's first variable), the
// GESMES code file and the label INI file of the text and worksheet
// exports. The input is cut at "\n--\n" into the table and those three
// files; table bytes that do not read as a table drive the table
// generator. Each row reads its arguments from one INI query, as zenrun's
// dispatch reads them, and writes into a scratch folder: an export that
// fails must leave the folder empty.
#include <filesystem>
#include <string>

#include "batch/dispatch.h"
#include "core/reader/reader.h"
#include "exports/frame/registration.h"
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
    const std::vector<std::string> parts = fuzz_parts(data, size, 4);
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

    // The output's name chooses some forms (graph or matrix, WKS or WK1).
    static constexpr const char* names[] = {"o.txt", "o.gra", "o.wk1"};
    const std::string folder = fuzz_dir() + "/out";
    const std::string out = folder + "/" + names[size % 3];
    const std::string query =
        written("exports_query.ini",
                "[Files]\r\nInfile=" + table + "\r\nOutfile=" + out + "\r\ntextfile=" + labels +
                    "\r\n[Query]\r\nFunction=any\r\nUnitVar=region\r\n[Data]\r\ncoordinates=" + coordinates +
                    "\r\n[Gesmes]\r\nSender=S\r\nReceiver=R\r\nInterchangeMsg=I\r\nMessageRef=M\r\nDSN=D\r\n"
                    "Datastruct=T\r\nConf=F\r\nObsStatus=A\r\nCodeListOrg=O\r\nCodeFile=" + code_file +
                    "\r\nARRvar=1\r\nARR1=Q\r\n");
    for (const export_registration* row : export_registrations()) {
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
