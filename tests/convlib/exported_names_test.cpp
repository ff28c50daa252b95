// An entry point of either library is named in its row, in the library's
// version script and in its public header. This test holds the three to
// one another, so that a new entry point that misses one of them fails
// here: every name of a version script is a row's or one of the exports
// without a row (library_names::not_rows, each with why); every row's name
// is in the script; the headers declare every name of the script and no
// other; and a conversion's declaration takes the parameters that its
// row's C entry hands to the C function of the row's name.
//
// zenops's rows make their calls through zenops.h itself, whose functions
// are defined where it is included: the compiler holds their parameters
// to the header.
//
// The program exports its own symbols (tests/CMakeLists.txt), so that the
// C function of a name is found among them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "convlib/registration.h"
#include "opslib/export_rows.h"
#include "support/library_names.h"

namespace {

using library_names::library;

constexpr library both[] = {library::zenconv, library::zenops};

// The names of a library's rows, each once.
std::vector<std::string> row_names(library lib) {
    std::vector<std::string> names;
    if (lib == library::zenconv) {
        for (const export_registration* row : zenconv_registrations()) names.emplace_back(row->export_name);
    } else {
        for (const ops_export_row& row : zenops_export_rows()) names.emplace_back(row.name);
    }
    return names;
}

std::vector<library_names::c_declaration> declarations(library lib) {
    std::vector<library_names::c_declaration> all;
    for (const std::string& header : library_names::header_paths(lib)) {
        for (library_names::c_declaration& d : library_names::header_declarations(header)) all.push_back(std::move(d));
    }
    return all;
}

TEST(ExportedNames, EveryNameOfAVersionScriptIsARowOrSaysWhyNot) {
    for (library lib : both) {
        SCOPED_TRACE(library_names::name_of(lib));
        const std::set<std::string> map = library_names::map_names(library_names::map_path(lib));
        std::set<std::string> rows;
        for (const std::string& name : row_names(lib)) {
            EXPECT_TRUE(rows.insert(name).second) << name << " has two rows";
            EXPECT_TRUE(map.count(name)) << name << " has a row and is not in the version script";
            EXPECT_FALSE(library_names::is_not_a_row(lib, name)) << name << " has a row and is listed without one";
        }
        for (const std::string& name : map) {
            EXPECT_TRUE(rows.count(name) || library_names::is_not_a_row(lib, name))
                << name << " is in the version script and has no row";
        }
        for (const library_names::not_a_row& n : library_names::not_rows) {
            if (!library_names::exports(n, lib)) continue;
            EXPECT_TRUE(map.count(std::string(n.name))) << n.name << " is listed and not exported";
        }
    }
}

TEST(ExportedNames, TheHeadersDeclareTheNamesOfTheVersionScriptAndNoOther) {
    for (library lib : both) {
        SCOPED_TRACE(library_names::name_of(lib));
        std::set<std::string> declared;
        for (const library_names::c_declaration& d : declarations(lib)) {
            EXPECT_TRUE(declared.insert(d.name).second) << d.name << " is declared twice";
        }
        EXPECT_EQ(declared, library_names::map_names(library_names::map_path(lib)));
    }
}

TEST(ExportedNames, EveryConversionIsDeclaredWithTheParametersItsRowPasses) {
    std::map<std::string, library_names::c_declaration> declared;
    for (library_names::c_declaration& d : declarations(library::zenconv)) declared[d.name] = std::move(d);
    for (const export_registration* row : zenconv_registrations()) {
        const std::string name(row->export_name);
        SCOPED_TRACE(name);
        ASSERT_NE(row->c_function.address, nullptr) << "the row names no C function";
        void* named = dlsym(RTLD_DEFAULT, name.c_str());
        EXPECT_EQ(reinterpret_cast<void (*)()>(named), row->c_function.address)
            << "the row's C entry calls another function than " << name;
        const auto d = declared.find(name);
        ASSERT_NE(d, declared.end()) << "zenconv.h does not declare it";
        EXPECT_EQ(d->second.result, "int");
        EXPECT_EQ(d->second.parameters,
                  std::vector<std::string>(row->c_function.parameters.begin(), row->c_function.parameters.end()));
    }
}

}  // namespace
