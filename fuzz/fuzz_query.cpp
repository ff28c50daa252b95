// An INI query file through zenrun's query runner. The query's own files
// are fixed in a scratch folder: the runner takes the first [Files] section,
// which the harness writes before the fuzzed bytes.
#include "batch/zenrun.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzz_dir();
    static const bool table_written = platform::write_file(
        dir + "/in.zt",
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=1;"
        "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";"
        "DATANOTECELL(\"a\",\"*\")=\"e\";CELLNOTEX(\"*\",\"y\")=\"note\";DATA=1 2 \"..\" 4;");
    (void)table_written;
    std::string query = "[Files]\nInfile=" + dir + "/in.zt\nOutfile=" + dir + "/out.txt\nErrorfile=" + dir +
                        "/status.txt\n";
    query.append(reinterpret_cast<const char*>(data), size);
    std::string path = dir + "/query.ini";
    platform::write_file(path, query);
    run_query(path);
    return 0;
}
