// The names the two shared libraries export, as their version scripts and
// public headers give them, and the exports that have no row, each with
// why. The tests of the libraries' names read them here, so that the
// tests hold no list of exports of their own.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace library_names {

enum class library { zenconv, zenops };

// An export that no row names.
struct not_a_row {
    std::string_view name;
    bool zenconv;  // exported by zenconv
    bool zenops;   // exported by zenops
    std::string_view why;
};

inline constexpr not_a_row not_rows[] = {
    {"ZenInit", true, true, "a set-up call kept for hosts: does nothing"},
    {"ZenGFree", true, true, "a release call kept for hosts: does nothing"},
    {"ZtReSave", true, false, "the core's re-save of a table file as a table file, no conversion"},
    {"SpaceSpec", true, false, "the space of the current folder's file system: reads no table"},
    {"zenconv_set_message_handler", true, false, "the host's side of the library's messages"},
    {"zenconv_calls_waiting_in_set", true, false, "for zenops's setters of handlers, not for a host"},
    {"zen_listbox_create", false, true, "the host's side of the list boxes"},
    {"zen_listbox_destroy", false, true, "the host's side of the list boxes"},
    {"zen_send_message", false, true, "the host's side of the list boxes"},
    {"zenops_set_message_box_handler", false, true, "the host's side of the message boxes"},
    {"zenops_set_message_handler", false, true, "the host's side of the library's messages"},
    {"zenops_calls_waiting_in_set", false, true, "for zenconv's setters of handlers, not for a host"},
};

inline bool exports(const not_a_row& n, library lib) { return lib == library::zenconv ? n.zenconv : n.zenops; }

// True when the library exports name without a row.
inline bool is_not_a_row(library lib, std::string_view name) {
    for (const not_a_row& n : not_rows) {
        if (n.name == name && exports(n, lib)) return true;
    }
    return false;
}

inline const char* name_of(library lib) { return lib == library::zenconv ? "zenconv" : "zenops"; }

inline std::string map_path(library lib) {
    return lib == library::zenconv ? ZEN_SOURCE_DIR "/convlib/zenconv.map" : ZEN_SOURCE_DIR "/opslib/zenops.map";
}

inline std::vector<std::string> header_paths(library lib) {
    if (lib == library::zenconv) return {ZEN_SOURCE_DIR "/convlib/zenconv.h"};
    return {ZEN_SOURCE_DIR "/opslib/zenops.h", ZEN_SOURCE_DIR "/opslib/zenops_host.h"};
}

// The global names of a version script.
inline std::set<std::string> map_names(const std::string& path) {
    std::set<std::string> names;
    std::istringstream map(testing_support::read_bytes(path));
    bool global = false;
    for (std::string word; map >> word;) {
        if (word == "global:") global = true;
        else if (word == "local:") global = false;
        else if (global && word.back() == ';') names.insert(word.substr(0, word.size() - 1));
    }
    return names;
}

// A C function that a public header declares: its name, its result type
// and the types of its parameters as the header spells them, without their
// names and with a "*" next to its type ("const char*"); none for (void).
struct c_declaration {
    std::string name;
    std::string result;
    std::vector<std::string> parameters;
};

namespace detail {

// The header without its comments and preprocessor lines.
inline std::string code_of(const std::string& text) {
    std::string code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            code += ' ';
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            code += '\n';
        } else {
            code += text[i];
        }
    }
    std::string kept;
    std::istringstream lines(code);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '#') kept += line + '\n';
    }
    return kept;
}

inline bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Words, quoted texts and single marks.
inline std::vector<std::string> tokens_of(const std::string& code) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        std::size_t end = i + 1;
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
            continue;
        }
        if (identifier_char(c)) {
            while (end < code.size() && identifier_char(code[end])) ++end;
        } else if (c == '"') {
            end = std::min(code.find('"', i + 1), code.size() - 1) + 1;
        }
        tokens.push_back(code.substr(i, end - i));
        i = end;
    }
    return tokens;
}

// A type as its tokens spell it, "*" next to what it points to.
inline std::string spelled(const std::vector<std::string>& tokens) {
    std::string type;
    for (const std::string& t : tokens) {
        if (!type.empty() && t != "*") type += ' ';
        type += t;
    }
    return type;
}

}  // namespace detail

// The functions a public header declares, in its order.
inline std::vector<c_declaration> header_declarations(const std::string& path) {
    std::vector<c_declaration> declared;
    std::vector<std::string> statement;
    for (const std::string& token : detail::tokens_of(detail::code_of(testing_support::read_bytes(path)))) {
        // The C linkage block around the declarations.
        if (token == "extern" || token == "\"C\"" || token == "{" || token == "}") continue;
        if (token != ";") {
            statement.push_back(token);
            continue;
        }
        std::size_t open = 0;
        while (open < statement.size() && statement[open] != "(") ++open;
        if (open > 1 && open < statement.size() && statement.front() != "typedef") {
            c_declaration d;
            d.name = statement[open - 1];
            d.result = detail::spelled({statement.begin(), statement.begin() + static_cast<long>(open) - 1});
            std::vector<std::string> parameter;
            int depth = 0;
            for (std::size_t i = open + 1; i < statement.size(); ++i) {
                const std::string& t = statement[i];
                depth += t == "(" ? 1 : t == ")" ? -1 : 0;
                if (depth < 0 || (depth == 0 && t == ",")) {
                    // The parameter's name is its last word.
                    if (parameter.size() > 1 && detail::identifier_char(parameter.back().front())) parameter.pop_back();
                    if (!(parameter.size() == 1 && parameter.front() == "void")) {
                        d.parameters.push_back(detail::spelled(parameter));
                    }
                    parameter.clear();
                    if (depth < 0) break;
                    continue;
                }
                parameter.push_back(t);
            }
            declared.push_back(std::move(d));
        }
        statement.clear();
    }
    return declared;
}

}  // namespace library_names
