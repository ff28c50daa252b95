// Benchmark of the table writers on a large generated table.
//
//   zenbench run [cells]          generates a table and times every mode
//   zenbench generate FILE [cells]
//   zenbench resave IN OUT        ZtReSave
//   zenbench text IN OUT          the text page export (when built)
//   zenbench graph IN OUT.gra     utgraph's graph file
//   zenbench matrix IN OUT.mtx    utgraph's TAB matrix
//   zenbench reltable IN OUT      the relational table
//   zenbench generate-sheet FILE  a table of 16,000 rows of 250 cells
//   zenbench excel IN OUT         the Excel worksheet (a table of at most
//                                 16,384 rows and 256 columns)
//   zenbench html IN OUT          the HTML page (htmkonv), its cells streamed
//   zenbench asp IN OUT           the HTML fragment (AspConv), stubtype 2,
//                                 the notes as its ASP block
//   zenbench prnmatrix IN OUT     the delimited matrix (asmkonv) with ";"
//   zenbench generate-wk1 FILE    the Lotus worksheet's table: 8,000 rows
//                                 of 250 cells
//   zenbench dbakonv IN OUT       the dBase export, a record per cell
//   zenbench dbakonv2 IN OUT      the dBase export, a record per stub row
//   zenbench lotkonv IN OUT       the Lotus worksheet export (OUT .wk1)
//   zenbench generate-series FILE [cells]
//                                 a table of time series: 100 regions, 100
//                                 ages and the rest in the stub, 100 years
//                                 (TIMEVAL) the one HEADING variable
//   zenbench gesmes IN OUT        the GESMES/TS message of a series table
//   zenbench tsd IN OUT           the TSD series of a series table
//   zenbench generate-map FILE    a map table of 10,000 regions by 100
//                                 values with its coordinates file beside it
//   zenbench kml2 IN OUT          the KML points of a map table
//   zenbench cube IN OUT          the XML cube, its cells as a CDATA copy
//   zenbench cubecells IN OUT     the XML cube, one element per cell
//   zenbench xdfkeys IN OUT       the statistical XML keys document
//   zenbench xdfcals IN OUT       the statistical XML CALS table
//   zenbench savezt IN OUT        savezt: a new DESCRIPTION and SUBJECT-AREA,
//                                 the cells copied
//   zenbench generate-keyed FILE  a table of 100,000 whole-number keys (the
//                                 one STUB variable) by 100 years
//   zenbench nsdkonv IN OUT.dat   the data file with its .VAR and .DOK
//                                 files of a keyed table
//   zenbench floor IN OUT         the floor: the same cells read with
//                                 from_chars and written with to_chars
//   zenbench selvalues IN OUT     a zenrun query keeping every other value
//                                 of each variable
//   zenbench aggvalues IN OUT     a zenrun query grouping the first
//                                 variable's values into 10 groups
//   zenbench aggregate IN OUT AGG the whole aggregation job: the table
//                                 read, its first variable aggregated by
//                                 the groups of the aggregation file AGG,
//                                 the result written as a table file
//   zenbench csv IN OUT           the cells as long CSV, one row a cell
//   zenbench calcvalues IN OUT    a zenrun query adding two regions into a
//                                 new value beside the others
//   zenbench pivot IN OUT         a zenrun query pivoting the table
//   zenbench utbild IN OUT        the host's grid file (with its footnote
//                                 and notes files), every row and column
//   zenbench getvalue IN OUT      the host's selection dialogue: the table
//                                 loaded into value lists, every other
//                                 value of each variable marked, applied
//
// `run` also times DuckDB on the aggregation job (the same cells grouped
// through a mapping of the first variable) from long CSV, from Parquet and
// from a table in memory (both converted once, outside the timing), each
// with one thread and with all cores, when node and npm are there to
// install it; its closing note gives the aggregation, aggvalues and the
// text page against the floor and against DuckDB's best time.
//
// `run` starts each mode as a child process and prints its wall time, its
// peak memory and its time relative to the floor. With more cells than the
// default it runs the large mode instead: the streamed jobs on the default
// table and on the large one, their times against ten times (the ratio of
// the cells times) the default's, and their peak memory at both sizes.
#include <sys/resource.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/zenrun.h"
#include "convlib/nsdkonv.h"
#include "convlib/zenconv.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/writer/data_writer.h"
#include "core/writer/header_writer.h"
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
#include "exports/xml/xdf.h"
#include "operations/engine.h"
#include "operations/valuesets.h"
#include "opslib/zenops.h"
#include "opslib/zenops_host.h"
#include "platform/paths.h"

namespace {

constexpr long long default_cells = 10'000'000;

// The cells of a generated table: numbers with one decimal, integers and
// markers, rows of `row` cells.
void write_cells(FILE* f, long long cells, long long row) {
    unsigned state = 12345;
    char buf[64];
    for (long long i = 0; i < cells; ++i) {
        state = state * 1103515245u + 12345u;
        unsigned r = state >> 8;
        const char* end = i + 1 == cells ? ";" : (i + 1) % row == 0 ? " \r\n" : " ";
        if (r % 50 == 0) {
            std::fprintf(f, "\"..\"%s", end);
        } else if (r % 7 == 0) {
            std::fprintf(f, "%u%s", r % 100000, end);
        } else {
            auto p = std::to_chars(buf, buf + sizeof buf, (r % 10000000) / 10.0, std::chars_format::fixed, 1);
            *p.ptr = '\0';
            std::fprintf(f, "%s%s", buf, end);
        }
    }
    std::fprintf(f, "\r\n");
}

void write_values(FILE* f, const char* name, const char* prefix, long long n, long long first = 0) {
    std::fprintf(f, "VALUES(\"%s\")=", name);
    for (long long i = 0; i < n; ++i) std::fprintf(f, "%s\"%s%lld\"", i ? "," : "", prefix, first + i);
    std::fprintf(f, ";\r\n");
}

// A generated table file opened for writing, with the statements every
// generated table has and its STUB and HEADING; null when it cannot be made.
FILE* generated_table(const char* path, const char* matrix, const char* title, const char* stub,
                      const char* heading) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return nullptr;
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::fprintf(f,
                 "CHARSET=\"ANSI\";\r\nMATRIX=\"%s\";\r\nSUBJECT-AREA=\"Benchmark\";\r\nSUBJECT-CODE=\"BE\";\r\n"
                 "TITLE=\"%s\";\r\nCONTENTS=\"Count\";\r\nUNITS=\"number\";\r\nDECIMALS=1;\r\n"
                 "STUB=%s;\r\nHEADING=%s;\r\n",
                 matrix, title, stub, heading);
    return f;
}

// Four variables: regions and ages in the stub, years and kinds in the
// heading; numbers with one decimal, integers and markers.
int generate_table(const char* path, long long regions, long long ages, long long years, long long last) {
    FILE* f = generated_table(path, "BENCH", "Generated table", "\"region\",\"age\"", "\"year\",\"kind\"");
    if (f == nullptr) return 1;
    write_values(f, "region", "r", regions);
    write_values(f, "age", "a", ages);
    write_values(f, "year", "", years);
    write_values(f, "kind", "k", last);
    std::fprintf(f, "DATA=\r\n");
    write_cells(f, regions * ages * years * last, years * last);
    return std::fclose(f) == 0 ? 0 : 1;
}

// 100 regions, 100 ages, 100 years and cells / 1,000,000 kinds.
int generate(const char* path, long long cells) {
    return generate_table(path, 100, 100, 100, std::max(cells / 1'000'000, 1LL));
}

// The largest worksheet of the Excel export: 16,000 stub rows (160 regions,
// 100 ages) of 250 cells (250 years, one kind).
int generate_sheet(const char* path) { return generate_table(path, 160, 100, 250, 1); }

// The worksheet's table: 8,000 rows (80 regions by 100 ages) of 250 cells
// (125 years by 2 kinds), what a WK1 worksheet holds.
int generate_wk1_sheet(const char* path) { return generate_table(path, 80, 100, 125, 2); }

// Time series: the years 1900-1999 the one HEADING variable.
int generate_series(const char* path, long long cells) {
    long long kinds = cells / 1'000'000;
    if (kinds < 1) kinds = 1;
    FILE* f = generated_table(path, "SERIES", "Generated series", "\"region\",\"age\",\"kind\"", "\"year\"");
    if (f == nullptr) return 1;
    write_values(f, "region", "r", 100);
    write_values(f, "age", "a", 100);
    write_values(f, "kind", "k", kinds);
    write_values(f, "year", "", 100, 1900);
    std::fprintf(f, "TIMEVAL(\"year\")=TLIST(A1,\"1900\"-\"1999\");\r\nDATA=\r\n");
    write_cells(f, 100LL * 100 * kinds * 100, 100);
    return std::fclose(f) == 0 ? 0 : 1;
}

// 100,000 keys 1000, 1007, ... by the years 1900-1999.
int generate_keyed(const char* path) {
    constexpr long long keys = 100'000;
    FILE* f = generated_table(path, "KEYED", "Generated keys", "\"nr\"", "\"year\"");
    if (f == nullptr) return 1;
    std::fprintf(f, "VALUES(\"nr\")=");
    for (long long i = 0; i < keys; ++i) std::fprintf(f, "%s\"%lld\"", i ? "," : "", 1000 + 7 * i);
    std::fprintf(f, ";\r\n");
    write_values(f, "year", "", 100, 1900);
    std::fprintf(f, "DATA=\r\n");
    write_cells(f, keys * 100, 100);
    return std::fclose(f) == 0 ? 0 : 1;
}

// 10,000 regions on a map by 100 values, and the coordinates file
// bench-map.txt beside the table.
int generate_map(const char* path) {
    constexpr int regions = 10'000;
    FILE* f = generated_table(path, "MAP", "Generated map", "\"region\"", "\"value\"");
    if (f == nullptr) return 1;
    write_values(f, "region", "r", regions);
    write_values(f, "value", "v", 100);
    std::fprintf(f, "MAP(\"region\")=\"bench-map\";\r\nDATA=\r\n");
    write_cells(f, regions * 100LL, 100);
    if (std::fclose(f) != 0) return 1;
    // Points inside the map's ranges (the exports refuse a longitude
    // beyond 180 or a latitude beyond 90).
    std::string coordinates;
    char point[96];
    for (int r = 0; r < regions; ++r) {
        std::snprintf(point, sizeof point, "[r%d]\r\nLon1=%.2f\r\nLat1=%.1f\r\n", r, r % 360 - 180 + 0.25,
                      r % 180 - 90 + 0.5);
        coordinates += point;
    }
    const std::string folder(platform::folder_part(path));
    return platform::write_file(folder + "bench-map.txt", coordinates) ? 0 : 1;
}

int run_gesmes(const char* in, const char* out) {
    return gesmes2003(in, out, "", "SND", "RCV", "IC", "MR", "DS", "STR", "F", "A", "A", "ORG", 0, nullptr, 1, "Q",
                      nullptr, "name", "mail");
}

int run_utbild(const char* in, const char* out) {
    const std::string foot = std::string(out) + ".foot", notes = std::string(out) + ".notes";
    char info[ZENOPS_INFO_SIZE] = {};
    char infofile[ZENOPS_INFOFILE_SIZE] = {};
    return utbild(in, out, foot.c_str(), info, "", notes.c_str(), ".", infofile, "*", "", 1, 0, 0, 0, 0, "", 0, 0, 0);
}

int run_kml2(const char* in, const char* out) {
    const std::string folder(platform::folder_part(in));
    return kmlsave2(in, out, folder.empty() ? "." : folder.c_str(), "");
}

// Reads the cells after DATA= and writes them again: numbers through
// from_chars and to_chars, quoted symbols copied.
int floor_copy(const char* in_path, const char* out_path) {
    FILE* in = std::fopen(in_path, "rb");
    FILE* out = std::fopen(out_path, "wb");
    if (in == nullptr || out == nullptr) return 1;
    std::vector<char> data;
    std::vector<char> chunk(1 << 20);
    std::size_t n;
    std::string header;
    // Skip to DATA= (the header is small).
    const char* key = "DATA=";
    int matched = 0;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        header.push_back(static_cast<char>(c));
        matched = c == key[matched] ? matched + 1 : (c == 'D' ? 1 : 0);
        if (matched == 5) break;
    }
    std::fwrite(header.data(), 1, header.size(), out);
    std::vector<char> obuf;
    obuf.reserve(1 << 21);
    std::string token;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c == ' ' || c == '\r' || c == '\n' || c == ';' || c == ',') {
                if (!token.empty()) {
                    if (token[0] == '"') {
                        obuf.insert(obuf.end(), token.begin(), token.end());
                    } else {
                        double v = 0;
                        std::from_chars(token.data(), token.data() + token.size(), v);
                        char b[64];
                        auto p = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 1);
                        obuf.insert(obuf.end(), b, p.ptr);
                    }
                    obuf.push_back(c == ';' ? ';' : ' ');
                    token.clear();
                    if (obuf.size() > (1 << 20)) {
                        std::fwrite(obuf.data(), 1, obuf.size(), out);
                        obuf.clear();
                    }
                }
                continue;
            }
            token.push_back(c);
        }
    }
    std::fwrite(obuf.data(), 1, obuf.size(), out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}

// The groups of the aggregation: the first variable's 100 values r0..r99
// in 10 groups of 10.
int write_aggregation_file(const std::string& path) {
    std::string text = "[Aggreg]\r\nValueset=bench\r\nName=group\r\n";
    for (int g = 0; g < 10; ++g) text += std::to_string(g + 1) + "=G" + std::to_string(g) + "\r\n";
    text += "[Aggtext]\r\n";
    for (int g = 0; g < 10; ++g) text += std::to_string(g + 1) + "=group " + std::to_string(g) + "\r\n";
    for (int g = 0; g < 10; ++g) {
        text += "[G" + std::to_string(g) + "]\r\n";
        for (int m = 0; m < 10; ++m) text += std::to_string(m + 1) + "=r" + std::to_string(g * 10 + m) + "\r\n";
    }
    return platform::write_file(path, text) ? 0 : 1;
}

int aggregate_job(const char* in_path, const char* out_path, const char* agg_path) {
    auto in = platform::stream::open(in_path, "r");
    if (!in) return 1;
    zt_table table = new_table();
    if (metain(*in, table) != 0) return 1;
    op_record op;
    op.code = op_select;
    for (const auto& v : table.variables) {
        var_spec spec;
        spec.name = v.name;
        op.specs.push_back(std::move(spec));
    }
    op.specs.front().aggreg = sumreg_struct(agg_path);
    int code = 0;
    auto result = aggregate_table(table, op, in.get(), code);
    if (!result) {
        std::fprintf(stderr, "aggregate: %s\n", engine_message(code));
        return 1;
    }
    auto out = platform::stream::open(out_path, "w");
    if (!out || write_header(*result, *out, plain_write_options(*result)) != 0) return 1;
    std::int64_t cells = count_cells(*result);
    if (write_data(nullptr, *out, *result, cells, 1, max_precision(*result), heading_cells(*result), 0, 0,
                   plain_write_options(*result)) != 0) {
        return 1;
    }
    return out->close() ? 0 : 1;
}

// The cells as long CSV: region,industry,age,year,value, markers empty
// (the bench table's fourth variable stands for the industry).
int write_long_csv(const char* in_path, const char* out_path) {
    auto in = platform::stream::open(in_path, "r");
    if (!in) return 1;
    zt_table t = new_table();
    if (metain(*in, t) != 0 || read_data(t, *in) != 0 || t.variables.size() != 4) return 1;
    FILE* f = std::fopen(out_path, "wb");
    if (f == nullptr) return 1;
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::fprintf(f, "region,industry,age,year,value\n");
    const auto& r = t.variables[0].values;
    const auto& a = t.variables[1].values;
    const auto& y = t.variables[2].values;
    const auto& k = t.variables[3].values;
    const double* cell = t.data;
    char buf[64];
    for (const auto& rv : r) {
        for (const auto& av : a) {
            for (const auto& yv : y) {
                for (const auto& kv : k) {
                    const double v = *cell++;
                    std::string value;
                    if (!is_marker_or_nil(v)) {
                        auto p = std::to_chars(buf, buf + sizeof buf, v);
                        value.assign(buf, p.ptr);
                    }
                    std::fprintf(f, "%s,%s,%s,%s,%s\n", rv.text.c_str(), kv.text.c_str(), av.text.c_str(),
                                 yv.text.c_str(), value.c_str());
                }
            }
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

// The selection a host makes in the zenops dialogue: half of the values of
// every variable (every other one), then the apply that writes them.
int getvalue_job(const char* in_path, const char* out_path) {
    std::array<zenops_window, 16> h{};
    for (auto& l : h) l = zen_listbox_create();
    static char elimout[ZENOPS_ELIMOUT_SIZE];
    auto call = [&](const char* in, const char* out, int phase) {
        return getvalue(in, out, "", "", phase, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10],
                        h[11], h[12], h[13], h[14], h[15], elimout, 0, "");
    };
    int r = call(in_path, "", 0);
    if (r != 0 && r != 1000) return 1;
    for (auto l : h) {
        const intptr_t n = zen_send_message(l, LB_GETCOUNT, 0, 0);
        for (intptr_t i = 0; i < n; i += 2) zen_send_message(l, LB_SETSEL, 1, i);
    }
    r = call("", out_path, 1);
    if (r != 0) std::fprintf(stderr, "getvalue: %d\n", r);
    for (auto l : h) zen_listbox_destroy(l);
    return r == 0 ? 0 : 1;
}

// The value counts of the table's variables, read from its header.
std::vector<int> value_counts(const std::string& in) {
    platform::stream_ptr file;
    zt_table table = new_table();
    std::vector<int> counts;
    if (open_and_read_header(in, file, table) != 0) return counts;
    for (const auto& v : table.variables) counts.push_back(v.value_count);
    return counts;
}

std::string query_head(const char* function, const std::string& in, const std::string& out) {
    return "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + out + ".status\n[Query]\nFunction=" +
           function + "\n";
}

// Var section i with the value numbers from `first` on in steps of `step`.
std::string var_section(int i, int count, int first, int step) {
    std::string s = "[Var" + std::to_string(i) + "]\n";
    int key = 1;
    for (int v = first; v <= count; v += step) s += "Value" + std::to_string(key++) + "=" + std::to_string(v) + "\n";
    return s;
}

// selvalues keeping every other value of each variable of the generated
// table.
int run_selvalues(const std::string& in, const std::string& out) {
    const std::vector<int> counts = value_counts(in);
    if (counts.size() != 4) return 1;
    std::string q = query_head("selvalues", in, out) + "[Data]\nNoOfVar=4\n";
    for (int i = 0; i < 4; ++i) q += var_section(i + 1, counts[i], 1, 2);
    const std::string path = out + ".ini";
    if (!platform::write_file(path, q)) return 1;
    return run_query(path);
}

// aggvalues grouping the 100 regions into 10 groups of 10; every other
// variable whole.
int run_aggvalues(const std::string& in, const std::string& out) {
    const std::vector<int> counts = value_counts(in);
    if (counts.size() != 4) return 1;
    const std::string agg = out + ".agg";
    if (write_aggregation_file(agg) != 0) return 1;
    std::string q = query_head("aggvalues", in, out) + "[Data]\nNoOfVar=4\n[Var1]\nValue1=A;" + agg + ";1";
    for (int g = 2; g <= 10; ++g) q += "," + std::to_string(g);
    q += "\n";
    for (int i = 1; i < 4; ++i) q += var_section(i + 1, counts[i], 1, 1);
    const std::string path = out + ".ini";
    if (!platform::write_file(path, q)) return 1;
    return run_query(path);
}

// calcvalues adding the regions 1 and 3 into a new region, every value
// kept.
int run_calcvalues(const std::string& in, const std::string& out) {
    const std::string q = query_head("calcvalues", in, out) +
                          "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=r1+r3\n[Data]\nNoOfVar=1\n" +
                          var_section(1, 3, 1, 2);
    const std::string path = out + ".ini";
    if (!platform::write_file(path, q)) return 1;
    return run_query(path);
}

// pivot turning the first STUB variable into the HEADING and the last
// HEADING variable into the STUB.
int run_pivot(const std::string& in, const std::string& out) {
    const std::string q = query_head("pivotauto", in, out) + "PivotAlt=1\nUnitVar=unit\n";
    const std::string path = out + ".ini";
    if (!platform::write_file(path, q)) return 1;
    return run_query(path);
}

struct measured {
    double seconds = 0;
    long peak_kib = 0;
    int code = -1;
};

// A job's row: its name, seconds, peak memory, its time against `base`
// seconds (0 without one) and whether it failed; the caller ends the
// line. Returns the ratio.
double print_row(const char* name, const measured& r, double base) {
    const double ratio = base > 0 ? r.seconds / base : 0.0;
    std::printf("%-9s %10.2f %12.1f %8.2f%s", name, r.seconds, r.peak_kib / 1024.0, ratio,
                r.code == 0 ? "" : "  (failed)");
    return ratio;
}

// one_core: the child runs on one processor only, so that a job whose
// loader and writer use several threads is timed as a single-threaded one.
measured run_child(const std::string& self, const std::vector<std::string>& args, bool one_core = false) {
    measured m;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (one_core) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(self.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_kib = usage.ru_maxrss;
    m.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

std::string self_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return buf;
}

// The folder beside the bench program where DuckDB is installed once.
std::string duckdb_folder(const std::string& self) {
    const std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/duckdb";
}

// Installs the DuckDB client for node when it is not there yet; false (with
// the reason printed) when it cannot be had.
bool install_duckdb(const std::string& folder) {
    if (std::system("command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1") != 0) {
        std::printf("duckdb: node and npm are not installed here; DuckDB is not timed\n");
        return false;
    }
    if (platform::file_exists(folder + "/node_modules/@duckdb/node-api/package.json")) return true;
    std::printf("duckdb: installing @duckdb/node-api into %s ...\n", folder.c_str());
    const std::string cmd = "mkdir -p '" + folder + "' && npm install --prefix '" + folder +
                            "' --no-audit --no-fund --loglevel=error @duckdb/node-api >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        std::printf("duckdb: npm could not install @duckdb/node-api; DuckDB is not timed\n");
        return false;
    }
    return true;
}

// Where DuckDB reads the cells of the aggregation from.
enum class duck_source { csv, parquet, memory };

const char* source_name(duck_source s) {
    switch (s) {
        case duck_source::csv: return "long CSV";
        case duck_source::parquet: return "Parquet";
        default: return "a table in memory";
    }
}

// Runs a script in node and returns the first line it prints, or "" when
// it fails.
std::string run_node(const std::string& script, const std::string& js) {
    if (!platform::write_file(script, js)) return {};
    const std::string cmd = "node '" + script + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return {};
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    const int status = pclose(p);
    return got && status == 0 ? std::string(line) : std::string();
}

std::string duck_head(const std::string& folder, int threads) {
    return "const { DuckDBInstance } = require('" + folder + "/node_modules/@duckdb/node-api');\n"
           "(async () => {\n"
           "  const options = " + (threads > 0 ? "{ threads: '" + std::to_string(threads) + "' }" : std::string("{}")) + ";\n"
           "  const instance = await DuckDBInstance.create(':memory:', options);\n"
           "  const c = await instance.connect();\n";
}

const std::string duck_tail = "})().catch(e => { console.error(e.message); process.exit(1); });\n";

std::string csv_cells(const std::string& dir) {
    return "read_csv('" + dir + "/cells.csv', header=true, columns={'region':'VARCHAR','industry':'VARCHAR',"
           "'age':'VARCHAR','year':'VARCHAR','value':'DOUBLE'})";
}
std::string csv_groups(const std::string& dir) {
    return "read_csv('" + dir + "/groups.csv', header=true, columns={'region':'VARCHAR','grp':'VARCHAR'})";
}

// The long CSV as Parquet files, once, outside every timing.
bool convert_to_parquet(const std::string& folder, const std::string& dir) {
    const std::string js = duck_head(folder, 0) +
                           "  await c.run(`COPY (SELECT * FROM " + csv_cells(dir) + ") TO '" + dir +
                           "/cells.parquet' (FORMAT parquet)`);\n"
                           "  await c.run(`COPY (SELECT * FROM " + csv_groups(dir) + ") TO '" + dir +
                           "/groups.parquet' (FORMAT parquet)`);\n"
                           "  console.log('ok');\n" + duck_tail;
    return !run_node(dir + "/duck-convert.js", js).empty();
}

// Runs the aggregation in DuckDB with `threads` threads (0: all cores) on
// the cells from `source` and returns the seconds of the job (cells read,
// grouped, CSV written), or a negative number. A table in memory is
// loaded from the Parquet files before the timing starts.
double time_duckdb(const std::string& folder, const std::string& dir, int threads, duck_source source) {
    std::string cells, groups, load;
    switch (source) {
        case duck_source::csv:
            cells = csv_cells(dir);
            groups = csv_groups(dir);
            break;
        case duck_source::parquet:
            cells = "read_parquet('" + dir + "/cells.parquet')";
            groups = "read_parquet('" + dir + "/groups.parquet')";
            break;
        case duck_source::memory:
            load = "  await c.run(`CREATE TABLE cells AS SELECT * FROM read_parquet('" + dir + "/cells.parquet')`);\n"
                   "  await c.run(`CREATE TABLE groups AS SELECT * FROM read_parquet('" + dir + "/groups.parquet')`);\n";
            cells = "cells";
            groups = "groups";
            break;
    }
    const std::string js = duck_head(folder, threads) + load +
                           "  const t0 = performance.now();\n"
                           "  await c.run(`COPY (SELECT m.grp AS \"group\", v.industry, v.age, v.year, sum(v.value) AS value "
                           "FROM " + cells + " v JOIN " + groups + " m USING (region) GROUP BY ALL) TO '" + dir +
                           "/duck-out.csv'`);\n"
                           "  console.log(((performance.now() - t0) / 1000).toFixed(3));\n" + duck_tail;
    const std::string line = run_node(dir + "/duck.js", js);
    return line.empty() ? -1 : std::atof(line.c_str());
}

// The result of the aggregation of the bench table: its 100 regions in 10
// groups, a tenth of its cells.
double result_mib(long long cells) { return static_cast<double>(cells) / 10 * 8 / (1 << 20); }

// One of our jobs as the closing note shows it.
struct job_figure {
    std::string name;
    measured m;
    double floor_ratio = 0;
    std::string note;
};

std::string cores_label() { return std::to_string(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))); }

// Our aggregation job (all cores and one core), and DuckDB on the same job
// from long CSV, Parquet and a table in memory, each with one thread and
// with all cores. Returns DuckDB's best time (negative when it was not
// timed).
double bench_aggregation(const std::string& self, const std::string& dir, const std::string& table,
                         double floor_seconds, std::vector<job_figure>& jobs) {
    const std::string agg = dir + "/groups.agg";
    if (write_aggregation_file(agg) != 0) return -1;
    for (const bool one_core : {false, true}) {
        measured r = run_child(self, {"aggregate", table, dir + "/aggregated.zt", agg}, one_core);
        const std::string name = one_core ? "aggregate (1 core)" : "aggregate (" + cores_label() + " cores)";
        const double ratio = print_row("aggregate", r, floor_seconds);
        std::printf("   (%s)\n", one_core ? "on one core" : "on all cores");
        jobs.push_back({name, r, ratio, ""});
    }
    const std::string folder = duckdb_folder(self);
    if (!install_duckdb(folder)) return -1;
    if (run_child(self, {"csv", table, dir + "/cells.csv"}).code != 0) return -1;
    std::string groups = "region,grp\n";
    for (int i = 0; i < 100; ++i) groups += "r" + std::to_string(i) + ",G" + std::to_string(i / 10) + "\n";
    if (!platform::write_file(dir + "/groups.csv", groups)) return -1;
    if (!convert_to_parquet(folder, dir)) {
        std::printf("duckdb: the cells could not be converted to Parquet\n");
        return -1;
    }
    double best = -1;
    for (duck_source source : {duck_source::csv, duck_source::parquet, duck_source::memory}) {
        for (int threads : {1, 0}) {
            const double seconds = time_duckdb(folder, dir, threads, source);
            const std::string label = threads == 1 ? "1 thread" : cores_label() + " threads";
            if (seconds < 0) {
                std::printf("duckdb    (%s, %s) failed\n", source_name(source), label.c_str());
                continue;
            }
            std::printf("duckdb    %10.2f %12s %8s   (from %s, %s)\n", seconds, "", "", source_name(source),
                        label.c_str());
            if (best < 0 || seconds < best) best = seconds;
        }
    }
    return best;
}

// The closing note: our jobs against the floor and against DuckDB's best
// time on the aggregation, all from this run.
void print_closing_note(const std::vector<job_figure>& jobs, double duck_best, double floor_seconds) {
    std::printf("\nthis run: the floor %.2f s; DuckDB's best on the aggregation ", floor_seconds);
    if (duck_best > 0) {
        std::printf("%.2f s\n", duck_best);
    } else {
        std::printf("not timed\n");
    }
    std::printf("%-22s %8s %10s %9s %10s\n", "job", "seconds", "peak MiB", "x floor", "x duckdb");
    for (const job_figure& j : jobs) {
        std::printf("%-22s %8.2f %10.1f %9.2f", j.name.c_str(), j.m.seconds, j.m.peak_kib / 1024.0, j.floor_ratio);
        if (duck_best > 0) {
            std::printf(" %10.2f", j.m.seconds / duck_best);
        } else {
            std::printf(" %10s", "-");
        }
        std::printf("%s%s\n", j.note.empty() ? "" : "   ", j.note.c_str());
    }
}

// The worksheet of 16,000 rows of 250 cells against the floor on the same
// table.
void bench_excel(const std::string& self, const std::string& dir) {
    const std::string sheet = dir + "/sheet.zt";
    if (run_child(self, {"generate-sheet", sheet}).code != 0) return;
    measured floor = run_child(self, {"floor", sheet, dir + "/sheet-floor.zt"});
    measured r = run_child(self, {"excel", sheet, dir + "/sheet.xls"});
    print_row("excel", r, floor.seconds);
    std::printf("   (16,000 rows of 250 cells; the floor on them %.2f s)\n", floor.seconds);
}

// A mode on a table of its own, made by the generating mode `generate`,
// against the floor on the same table; `what` tells the table.
void bench_on_own_table(const std::string& self, const std::string& dir, const char* generate, const char* mode,
                        const std::string& out, const char* what) {
    const std::string table = dir + "/" + mode + ".zt";
    if (run_child(self, {generate, table}).code != 0) return;
    const measured floor = run_child(self, {"floor", table, dir + "/" + mode + "-floor.zt"});
    const measured r = run_child(self, {mode, table, dir + "/" + out});
    print_row(mode, r, floor.seconds);
    std::printf("   (%s; its floor %.2f s)\n", what, floor.seconds);
}

// The worksheet export on a table a WK1 worksheet holds.
void bench_wk1(const std::string& self, const std::string& dir) {
    bench_on_own_table(self, dir, "generate-wk1", "lotkonv", "wk1.wk1", "8,000 x 250 cells");
}

// The dialogue's selection against the re-save of the same table.
void bench_getvalue(const std::string& self, const std::string& dir, const std::string& table, double resave_seconds) {
    measured r = run_child(self, {"getvalue", table, dir + "/selected.zt"});
    std::printf("%-9s %10.2f %12.1f %8s%s   (%.2f x the re-save; half of each variable's values)\n", "getvalue",
                r.seconds, r.peak_kib / 1024.0, "", r.code == 0 ? "" : "  (failed)",
                resave_seconds > 0 ? r.seconds / resave_seconds : 0.0);
}

// The data file on 100,000 keys by 100 years.
void bench_keyed(const std::string& self, const std::string& dir) {
    bench_on_own_table(self, dir, "generate-keyed", "nsdkonv", "keyed.dat", "100,000 keys x 100 cells");
}

// The exports of time series on a table of one time HEADING variable and
// the KML points on a map table, each against the floor on its table.
void bench_series_and_map(const std::string& self, const std::string& dir, long long cells) {
    const std::string series = dir + "/series.zt";
    const std::string map = dir + "/map.zt";
    if (run_child(self, {"generate-series", series, std::to_string(cells)}).code != 0) return;
    if (run_child(self, {"generate-map", map}).code != 0) return;
    struct mode {
        const char* name;
        const std::string* table;
        const char* out;
    };
    const mode modes[] = {{"floor", &series, "series-floor.zt"}, {"gesmes", &series, "series.gsm"},
                          {"tsd", &series, "series.tsd"},        {"floor", &map, "map-floor.zt"},
                          {"kml2", &map, "map.kml"}};
    double floor_seconds = 0;
    for (const mode& m : modes) {
        measured r = run_child(self, {m.name, *m.table, dir + "/" + m.out});
        if (std::string(m.name) == "floor") floor_seconds = r.seconds;
        print_row(m.name, r, floor_seconds);
        std::printf("   (%s)\n", m.table == &series ? "the series table" : "10,000 regions x 100 values");
    }
}

int run_all(long long cells) {
    std::string dir = "/tmp/zenbench." + std::to_string(getpid());
    std::string cmd = "mkdir -p " + dir;
    if (std::system(cmd.c_str()) != 0) return 1;
    std::string table = dir + "/bench.zt";
    std::string self = self_path();
    std::printf("generating a table of %lld cells...\n", cells);
    measured g = run_child(self, {"generate", table, std::to_string(cells)});
    if (g.code != 0) return 1;
    struct mode {
        const char* name;
        const char* out;
        bool query = false;
    };
    std::vector<mode> modes = {{"floor", "floor.zt"},
                               {"resave", "resave.zt"},
                               {"savezt", "savezt.zt"},
                               {"text", "text.txt"},
                               {"graph", "graph.gra"},
                               {"matrix", "matrix.mtx"},
                               {"reltable", "reltable.txt"},
                               {"html", "html.htm"},
                               {"asp", "asp.htm"},
                               {"prnmatrix", "prnmatrix.txt"},
                               {"dbakonv", "dbakonv.dbf"},
                               {"dbakonv2", "dbakonv2.dbf"},
                               {"cube", "cube.xml"},
                               {"cubecells", "cubecells.xml"},
                               {"xdfkeys", "xdfkeys.xml"},
                               {"xdfcals", "xdfcals.xml"},
                               {"selvalues", "selvalues.zt", true},
                               {"aggvalues", "aggvalues.zt", true},
                               {"calcvalues", "calcvalues.zt", true},
                               {"pivot", "pivot.zt", true},
                               {"utbild", "grid.txt"}};
    double floor_seconds = 0;
    double resave_seconds = 0;
    std::vector<job_figure> jobs;
    std::printf("%-9s %10s %12s %8s\n", "mode", "seconds", "peak MiB", "ratio");
    for (const auto& m : modes) {
        measured r = run_child(self, {m.name, table, dir + "/" + m.out});
        if (std::string(m.name) == "floor") floor_seconds = r.seconds;
        if (std::string(m.name) == "resave") resave_seconds = r.seconds;
        const double ratio = print_row(m.name, r, floor_seconds);
        // The queries through zenrun are measured against the re-save.
        if (m.query && resave_seconds > 0) std::printf("   (%.2f x the re-save)", r.seconds / resave_seconds);
        std::printf("\n");
        if (std::string(m.name) == "text") jobs.push_back({"text", r, ratio, "pages of 132 x 60"});
        if (std::string(m.name) == "aggvalues") {
            char note[96];
            std::snprintf(note, sizeof note, "peak %.1f MiB above the result's cells",
                          r.peak_kib / 1024.0 - result_mib(cells));
            jobs.push_back({"aggvalues", r, ratio, note});
        }
    }
    bench_excel(self, dir);
    bench_wk1(self, dir);
    bench_keyed(self, dir);
    bench_series_and_map(self, dir, cells);
    bench_getvalue(self, dir, table, resave_seconds);
    const double duck_best = bench_aggregation(self, dir, table, floor_seconds, jobs);
    print_closing_note(jobs, duck_best, floor_seconds);
    cmd = "rm -rf " + dir;
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}

// The large mode: the streamed jobs on the default table and on one of
// `cells` cells (the GESMES message on series tables of both sizes), their
// times against the default's scaled by the cells, and their peak memory
// at both sizes.
int run_large(long long cells) {
    const std::string dir = "/tmp/zenbench." + std::to_string(getpid());
    if (std::system(("mkdir -p " + dir).c_str()) != 0) return 1;
    const std::string self = self_path();
    const std::string small = dir + "/small.zt", large = dir + "/large.zt", agg = dir + "/groups.agg";
    const std::string small_series = dir + "/small-series.zt", large_series = dir + "/large-series.zt";
    std::printf("generating tables of %lld and %lld cells...\n", default_cells, cells);
    if (run_child(self, {"generate", small, std::to_string(default_cells)}).code != 0 ||
        run_child(self, {"generate", large, std::to_string(cells)}).code != 0 ||
        run_child(self, {"generate-series", small_series, std::to_string(default_cells)}).code != 0 ||
        run_child(self, {"generate-series", large_series, std::to_string(cells)}).code != 0 ||
        write_aggregation_file(agg) != 0) {
        return 1;
    }
    struct job {
        const char* label;
        const char* mode;
        bool one_core;
        bool result_cells;    // holds the result's cells: a tenth of the source's
        bool series = false;  // on the series tables
    };
    const job list[] = {{"floor", "floor", false, false},       {"resave", "resave", false, false},
                        {"text", "text", false, false},         {"cubecells", "cubecells", false, false},
                        {"xdfkeys", "xdfkeys", false, false},   {"gesmes", "gesmes", false, false, true},
                        {"selvalues", "selvalues", false, false},
                        {"aggvalues", "aggvalues", false, true}, {"aggregate (1 core)", "aggregate", true, true},
                        {"aggregate (all cores)", "aggregate", false, true}};
    const double scale = static_cast<double>(cells) / static_cast<double>(default_cells);
    std::printf("%-22s %9s %9s %9s %11s %11s\n", "job", "10M s", "large s", "x linear", "10M MiB", "large MiB");
    for (const job& j : list) {
        measured at[2];
        const std::string* tables[2] = {j.series ? &small_series : &small, j.series ? &large_series : &large};
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> args = {j.mode, *tables[k], dir + "/out"};
            if (std::string(j.mode) == "aggregate") args.push_back(agg);
            at[k] = run_child(self, args, j.one_core);
            std::system(("rm -f " + dir + "/out " + dir + "/out.*").c_str());
        }
        std::printf("%-22s %9.2f %9.2f %9.2f %11.1f %11.1f%s", j.label, at[0].seconds, at[1].seconds,
                    at[0].seconds > 0 ? at[1].seconds / (scale * at[0].seconds) : 0.0, at[0].peak_kib / 1024.0,
                    at[1].peak_kib / 1024.0, at[0].code == 0 && at[1].code == 0 ? "" : "  (failed)");
        if (j.result_cells) {
            std::printf("   (above the result's cells: %.1f and %.1f MiB)", at[0].peak_kib / 1024.0 - result_mib(default_cells),
                        at[1].peak_kib / 1024.0 - result_mib(cells));
        }
        std::printf("\n");
    }
    return std::system(("rm -rf " + dir).c_str()) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zenbench run [cells] | generate FILE [cells] | generate-sheet FILE | generate-wk1 FILE | "
                             "resave|text|graph|matrix|reltable|excel|html|asp|prnmatrix|cube|cubecells|xdfkeys|xdfcals|dbakonv|dbakonv2|"
                             "lotkonv|floor|csv|"
                             "selvalues|aggvalues|calcvalues|pivot|getvalue|utbild|gesmes|tsd|kml2 IN OUT | aggregate IN OUT AGG | "
                             "generate-series FILE [cells] | generate-map FILE | generate-keyed FILE | savezt|nsdkonv IN OUT\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "run") {
        const long long cells = argc > 2 && std::atoll(argv[2]) > 0 ? std::atoll(argv[2]) : default_cells;
        return cells > default_cells ? run_large(cells) : run_all(cells);
    }
    if (mode == "generate" && argc > 2) return generate(argv[2], argc > 3 ? std::atoll(argv[3]) : default_cells);
    if (mode == "generate-sheet" && argc > 2) return generate_sheet(argv[2]);
    if (mode == "generate-wk1" && argc > 2) return generate_wk1_sheet(argv[2]);
    if (mode == "generate-series" && argc > 2) {
        return generate_series(argv[2], argc > 3 ? std::atoll(argv[3]) : default_cells);
    }
    if (mode == "generate-map" && argc > 2) return generate_map(argv[2]);
    if (mode == "generate-keyed" && argc > 2) return generate_keyed(argv[2]);
    if (argc < 4) return 2;
    if (mode == "floor") return floor_copy(argv[2], argv[3]);
    if (mode == "resave") return ZtReSave(argv[2], argv[3], 1);
    if (mode == "savezt") return savezt(argv[2], argv[3], nullptr, nullptr, "Re-saved", "Benchmark", 1, 1, 0, 1);
    if (mode == "nsdkonv") return nsdkonv(argv[2], argv[3], "unit", nullptr);
    if (mode == "selvalues") return run_selvalues(argv[2], argv[3]);
    if (mode == "aggvalues") return run_aggvalues(argv[2], argv[3]);
    if (mode == "calcvalues") return run_calcvalues(argv[2], argv[3]);
    if (mode == "pivot") return run_pivot(argv[2], argv[3]);
    if (mode == "text") return TextConv(argv[2], argv[3], 132, 60, 0, 0, ".", "", 0, 0, "", 0, 0, 0);
    if (mode == "graph" || mode == "matrix") return utgraph(argv[2], argv[3], ".", "\"", 1, "", 0, 0);
    if (mode == "reltable") return RelTable(argv[2], argv[3], ".", "", 1, "", 0, 0);
    if (mode == "excel") return ExcelConv2005(argv[2], argv[3], nullptr, "", 1, 0, "*", 0, 0, 0);
    if (mode == "html") return htmkonv(argv[2], argv[3], "", 0, 0);
    if (mode == "asp") return AspConv(argv[2], argv[3], 2, "", ".", 0, 0, 9, 0, "", "1", "", 0, 0);
    if (mode == "prnmatrix") return asmkonv(argv[2], argv[3], ";", 0, nullptr, "", 0, 0);
    if (mode == "dbakonv") return dbakonv(argv[2], argv[3], "unit", 0, nullptr);
    if (mode == "dbakonv2") return dbakonv2(argv[2], argv[3], 0, nullptr);
    if (mode == "lotkonv") return lotkonv(argv[2], argv[3], nullptr, ".;..;...;....;.....;......;.......;-");
    if (mode == "gesmes") return run_gesmes(argv[2], argv[3]);
    if (mode == "tsd") return arekonv(argv[2], argv[3], 0, "", 0);
    if (mode == "kml2") return run_kml2(argv[2], argv[3]);
    if (mode == "cube") return xmlsave(argv[2], argv[3], 0);
    if (mode == "cubecells") return xmlsave(argv[2], argv[3], 1);
    if (mode == "xdfkeys") return xdfsave(argv[2], argv[3], 1, "en", 0, 0);
    if (mode == "xdfcals") return xdfsave(argv[2], argv[3], 3, "en", 0, 0);
    if (mode == "aggregate" && argc > 4) return aggregate_job(argv[2], argv[3], argv[4]);
    if (mode == "csv") return write_long_csv(argv[2], argv[3]);
    if (mode == "getvalue") return getvalue_job(argv[2], argv[3]);
    if (mode == "utbild") return run_utbild(argv[2], argv[3]);
    return 2;
}
