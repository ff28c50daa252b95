/*
 * Builds and re-wraps a table's TITLE lines. make_title and make_title_ini gather the three title
 * words, from a ";"-joined string or from the label INI file, and hand them to build_title.
 * build_title either copies the DESCRIPTION or composes a sentence from CONTENTS (or units) and
 * the variable names, plus a second sentence over the nameless variable's values. Each path that
 * writes TITLE clears it first, so the returned count matches the lines it now holds.
 */
#include "core/format/titles.h"

#include "core/format/notetext.h"
#include "platform/profile.h"

namespace {

struct title_words_set {
    std::string and_word;
    std::string by_word;
    std::string distr_word;
};

// Rejoins wrapped lines with one blank each, the form wrap_title breaks apart again: {"a b", "c"}
// gives "a b c".
std::string joined_with_blank(const text_list& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += ' ';
        text += lines[i];
    }
    return text;
}

int build_title(zt_table& table, int width, const title_words_set& words) {
    int count = 0;
    if (table.description_default == 1 && !table.description.empty()) {
        std::string text = joined_with_blank(table.description);
        table.title.clear();
        wrap_title(text, table.title, width, count);
        return count;
    }
    table.title.clear();

    std::string sentence;
    if (!table.contents.empty()) {
        sentence = table.contents;
    } else if (has_units(table)) {
        sentence = table.units;
    }
    // Only the first nameless variable is kept; it brings the closing "." and the second sentence.
    int named = 0;
    const zt_variable* nameless = nullptr;
    for (const auto& var : table.variables) {
        if (var.name) {
            ++named;
        } else if (nameless == nullptr) {
            nameless = &var;
        }
    }
    if (named > 0) {
        sentence += ' ';
        sentence += words.by_word;
        sentence += ' ';
    }
    // Names are joined as "A, B and C": ", " before each middle name, and the and word before the
    // last when there are two or more; a single name stands alone.
    int seen = 0;
    for (const auto& var : table.variables) {
        if (!var.name) continue;
        ++seen;
        if (seen == named) {
            if (named >= 2) {
                sentence += ' ';
                sentence += words.and_word;
                sentence += ' ';
            }
        } else if (seen > 1) {
            sentence += ", ";
        }
        sentence += *var.name;
    }
    if (nameless != nullptr) sentence += '.';
    // count grows over both wrap_title calls, so the result covers the lines of both sentences.
    wrap_title(sentence, table.title, width, count);

    if (nameless != nullptr) {
        std::string second = words.distr_word;
        second += ' ';
        second += words.by_word;
        second += ' ';
        // Values are joined like the names: values x, y, z give "{distr} {by} x, y and z.".
        const std::size_t n = nameless->values.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                if (i + 1 == n) {
                    second += ' ';
                    second += words.and_word;
                    second += ' ';
                } else {
                    second += ", ";
                }
            }
            second += nameless->values[i].text;
        }
        second += '.';
        wrap_title(second, table.title, width, count);
    }
    return count;
}

}  // namespace

int make_title(zt_table& table, int width, std::string_view title_words) {
    title_words_set words;
    std::string* fields[] = {&words.and_word, &words.by_word, &words.distr_word};
    std::size_t pos = 0;
    for (std::string* field : fields) {
        // Fewer than three words leave the later ones empty: after "and;by" pos passes the end and
        // distr stays empty; a fourth word is never read.
        if (pos > title_words.size()) break;
        std::size_t semi = title_words.find(';', pos);
        std::size_t end = semi == std::string_view::npos ? title_words.size() : semi;
        field->assign(title_words.substr(pos, end - pos));
        pos = end + 1;
    }
    return build_title(table, width, words);
}

int make_title_ini(zt_table& table, int width, const platform::side_ini& labels) {
    title_words_set words;
    words.and_word = labels.get("Global", "and", "", 60);
    words.by_word = labels.get("Global", "by", "", 60);
    words.distr_word = labels.get("Global", "distr", "", 60);
    return build_title(table, width, words);
}

int rewrap_title(zt_table& table, int width, const platform::side_ini& labels) {
    // An empty TITLE has nothing to rejoin, so a new one is built from the INI words.
    if (table.title.empty()) return make_title_ini(table, width, labels);
    std::string text = joined_with_blank(table.title);
    table.title.clear();
    int count = 0;
    wrap_title(text, table.title, width, count);
    return count;
}

const text_list& shown_title(const zt_table& table) {
    return table.description_default == 1 && !table.description.empty() ? table.description : table.title;
}
