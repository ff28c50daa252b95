// Every code a subsystem answers has its message; a number that two
// subsystems use for different things keeps a message of its own in each.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "batch/codes.h"
#include "core/codes.h"
#include "exports/text/text.h"

namespace {

TEST(Codes, EveryAnsweredCodeHasAMessage) {
    struct table_case {
        const char* name;
        const char* (*message)(int);
        std::vector<int> codes;
    };
    const std::vector<table_case> tables = {
        {"shared", shared_code_message, {0, 200, 400}},
        {"loader", load_code_message, {121, 201, 801}},
        // Errors and warnings of the header reader.
        {"reader", reader_code_message, {1, 2, 3, 101, 105, 121, 131, 137, 138, 180, 200, 201, 206}},
        {"text pages", text_code_message, {0, 2, 7, 121, 138, 200, 201, 801}},
        {"batch", batch_code_message, {0, 200, 400, 701, 704, 713, 716, 720, 727, 728, 733, 734}},
    };
    for (const table_case& t : tables) {
        for (int c : t.codes) {
            const char* m = t.message(c);
            EXPECT_TRUE(m != nullptr && *m != '\0') << t.name << " " << c;
        }
    }
    // Codes no one answers have none.
    EXPECT_EQ(reader_code_message(114), nullptr);
    EXPECT_EQ(load_code_message(200), nullptr);
    EXPECT_EQ(batch_code_message(739), nullptr);
}

TEST(Codes, TwoMeaningsOfOneNumberKeepTwoNames) {
    static_assert(load_code::no_cell_memory == reader_codes::bad_hierarchy_levels);
    EXPECT_STRNE(load_code_message(load_code::no_cell_memory),
                 reader_code_message(reader_codes::bad_hierarchy_levels));
    // The text pages answer 2 for a file that the other exports answer 400
    // for; each has its sentence.
    EXPECT_STRNE(text_code_message(text_code::file_error), text_code_message(code::file_error));
}

}  // namespace
