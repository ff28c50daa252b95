#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The Unicode character of every byte of a page (-1 where the page has
// none), straight from iconv: an account of the pages that does not go
// through the tables under test.
std::array<long, 256> code_points(const char* page) {
    std::array<long, 256> cp{};
    iconv_t cd = iconv_open("UTF-32LE", page);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << page;
    for (int c = 0; c < 256; ++c) {
        char in = static_cast<char>(c);
        unsigned char out[8] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == 4;
        cp[c] = ok ? static_cast<long>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : -1;
    }
    iconv_close(cd);
    return cp;
}

}  // namespace

TEST(Codepage, KnownPairsBothWays) {
    struct {
        unsigned char oem, ansi;
        const char* name;
    } pairs[] = {
        {0x84, 0xE4, "a diaeresis"}, {0x94, 0xF6, "o diaeresis"}, {0x81, 0xFC, "u diaeresis"},
        {0x8E, 0xC4, "A diaeresis"}, {0x99, 0xD6, "O diaeresis"}, {0x9A, 0xDC, "U diaeresis"},
        {0xE1, 0xDF, "sharp s"},     {0x82, 0xE9, "e acute"},     {0x86, 0xE5, "a ring"},
        {0x9B, 0xF8, "o slash"},     {0x9C, 0xA3, "pound"},       {0xFF, 0xA0, "no-break space"},
        {'A', 'A', "ASCII"},         {'\t', '\t', "control"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(oem_to_ansi(p.oem), p.ansi);
        EXPECT_EQ(ansi_to_oem(p.ansi), p.oem);
    }
}

TEST(Codepage, EveryCharacterOfBothPagesRoundTrips) {
    auto oem = code_points("CP850");
    auto ansi = code_points("CP1252");
    std::map<long, int> ansi_byte;
    for (int a = 0; a < 256; ++a) {
        if (ansi[a] >= 0) ansi_byte[ansi[a]] = a;
    }
    int shared = 0;
    for (int o = 0; o < 256; ++o) {
        auto it = ansi_byte.find(oem[o]);
        if (oem[o] < 0 || it == ansi_byte.end()) continue;
        ++shared;
        SCOPED_TRACE(o);
        EXPECT_EQ(oem_to_ansi(static_cast<unsigned char>(o)), it->second);
        EXPECT_EQ(ansi_to_oem(static_cast<unsigned char>(it->second)), o);
    }
    // ASCII and the controls, and most of the upper half.
    EXPECT_GE(shared, 128 + 80);
}

TEST(Codepage, CharactersMissingFromThePageBecomeABestFitOrQuestionMark) {
    // Box drawing and shades of OEM page 850.
    const unsigned char box[] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB9, 0xBA, 0xBB, 0xBC, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3,
                                 0xC4, 0xC5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF};
    for (unsigned char c : box) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_NE(std::strchr("+-|?", oem_to_ansi(c)), nullptr);
    }
    EXPECT_EQ(oem_to_ansi(0xC4), '-');  // horizontal line
    EXPECT_EQ(oem_to_ansi(0xB3), '|');  // vertical line
    EXPECT_EQ(ansi_to_oem(0x80), '?');  // euro sign: not in page 850
    EXPECT_EQ(ansi_to_oem(0x81), '?');  // a byte that page 1252 leaves empty
    EXPECT_EQ(ansi_to_oem(0x93), '"');  // curly quote
}

TEST(Codepage, AnsiUpperCase) {
    struct {
        unsigned char c, upper;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {0xE4, 0xC4}, {0xE0, 0xC0}, {0xFE, 0xDE},
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}, {0xDF, 0xDF}, {0xF7, 0xF7}, {0xB5, 0xB5},
        {0xC4, 0xC4}, {0x83, 0x83},
    };
    for (const auto& c : cases) EXPECT_EQ(ansi_upper(c.c), c.upper) << static_cast<int>(c.c);
    for (int c = 0; c < 256; ++c) {
        unsigned char u = ansi_upper(static_cast<unsigned char>(c));
        EXPECT_EQ(ansi_upper(u), u) << c;
    }
}

TEST(Codepage, StringAndBufferFormsKeepLengthAndNul) {
    const std::string oem("\x84\0b\x94", 4);
    const std::string ansi("\xE4\0b\xF6", 4);
    EXPECT_EQ(to_ansi(oem), ansi);
    EXPECT_EQ(to_oem(ansi), oem);
    EXPECT_EQ(to_upper_ansi(ansi), std::string("\xC4\0B\xD6", 4));

    char buf[] = "\x81x\xE4";
    oem_to_ansi(buf, 1);  // only the first byte
    EXPECT_STREQ(buf, "\xFCx\xE4");
    ansi_upper(buf, 3);
    EXPECT_STREQ(buf, "\xDCX\xC4");
    ansi_to_oem(buf, 3);
    EXPECT_STREQ(buf, "\x9AX\x8E");
}

// The code points of the ANSI page agree with iconv's account of it; the
// writers of XML turn 0x80-0x9F into references with them.
TEST(Codepage, AnsiCodePoints) {
    const auto ansi = code_points("CP1252");
    for (int c = 0; c < 256; ++c) EXPECT_EQ(ansi_code_point(static_cast<unsigned char>(c)), ansi[c]) << c;
    EXPECT_EQ(ansi_code_point(0x80), 0x20AC);
    EXPECT_EQ(ansi_code_point(0x9F), 0x178);
    EXPECT_EQ(ansi_code_point(0xE9), 0xE9);
    for (unsigned char unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(ansi_code_point(unassigned), -1);
}

// Every ANSI byte becomes the UTF-8 form of its character; a text of them
// converts as a whole, read back by iconv.
TEST(Codepage, AnsiToUtf8) {
    const std::array<long, 256> cp = code_points("CP1252");
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string utf8 = ansi_to_utf8(all);
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    std::vector<unsigned char> out(4 * all.size() + 8);
    char* ip = in.data();
    char* op = reinterpret_cast<char*>(out.data());
    std::size_t il = in.size(), ol = out.size();
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1)) << "not UTF-8";
    iconv_close(cd);
    ASSERT_EQ(out.size() - ol, 4 * all.size());
    for (int c = 1; c < 256; ++c) {
        const std::size_t i = static_cast<std::size_t>(c - 1) * 4;
        const long u = out[i] | out[i + 1] << 8 | out[i + 2] << 16 | out[i + 3] << 24;
        // The five bytes the page leaves unassigned keep their number.
        EXPECT_EQ(u, cp[c] >= 0 ? cp[c] : c) << c;
    }
    EXPECT_EQ(ansi_to_utf8("Z\xf6ne \x80"), "Z\xc3\xb6ne \xe2\x82\xac");
}

TEST(Codepage, NearestLatin1) {
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80 && c <= 0x9F) continue;
        EXPECT_EQ(ansi_to_latin1(static_cast<unsigned char>(c)), c) << c;
    }
    EXPECT_EQ(ansi_to_latin1(0x93), '"');
    EXPECT_EQ(ansi_to_latin1(0x94), '"');
    EXPECT_EQ(ansi_to_latin1(0x8A), 'S');  // S caron
    EXPECT_EQ(ansi_to_latin1(0x80), '?');  // the euro sign: no Latin-1 character
    EXPECT_EQ(ansi_to_latin1(0x81), '?');
}
