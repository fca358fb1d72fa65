#include "host/text/Text.h"
#include "host/text/Collation.h"
#include "host/text/HostError.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cctype>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ddl {
namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(Characters, SizeAndSubstrCountCharactersNotBytes) {
    struct Row {
        std::string text;
        std::int64_t start, length;
        std::int64_t size;
        std::string part;
    };
    const std::array rows = {
        Row{"West", 1, 2, 4, "We"},
        Row{"West", 3, 10, 4, "st"}, // clipped at the end
        Row{"West", 5, 1, 4, ""},    // past the end
        Row{"West", 0, 2, 4, "W"},   // a start before the first character
        Row{"West", 2, 0, 4, ""},
        Row{"caf\xC3\xA9", 4, 1, 4, "\xC3\xA9"}, // "café": é is one character of two bytes
        Row{"\xE6\x97\xA5\xE6\x9C\xAC", 2, 1, 2, "\xE6\x9C\xAC"},
        Row{"", 1, 3, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(size(row.text), row.size);
        EXPECT_EQ(substr(row.text, row.start, row.length), row.part);
    }
}

// A start far before the first character once overflowed the count of missing characters.
TEST(Characters, SubstrWithStartAndLengthAtTheirLimitsDoesNotOverflow) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    struct Row {
        std::int64_t start, length;
        std::string part;
    };
    const std::array rows = {
        Row{lowest, highest, ""}, Row{lowest, 1, ""},        Row{lowest + 1, highest, ""},
        Row{-1, highest, "West"}, Row{1, highest, "West"},   Row{3, highest, "st"},
        Row{highest, 1, ""},      Row{highest, highest, ""}, Row{2, lowest, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << ", " << row.length);
        EXPECT_EQ(substr("West", row.start, row.length), row.part);
    }
}

// Text that is not UTF-8 never fails a built-in: each ill-formed sequence is one character,
// and what substr and upper give back is valid text, with U+FFFD in its place.
TEST(Characters, IllFormedUtf8CountsAsOneCharacterAndComesBackAsTheReplacement) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Row {
        const char* what;
        std::string text;
        std::int64_t size;
        std::string upper;
    };
    const std::array rows = {
        Row{"stray byte", "a\xFFz", 3, "A" + replacement + "Z"},
        Row{"cut two-byte character", "caf\xC3", 4, "CAF" + replacement},
        Row{"cut three-byte character", "\xE2\x82z", 2, replacement + "Z"},
        Row{"surrogate", "\xED\xA0\x80", 3, replacement + replacement + replacement},
        Row{"overlong", "\xC0\xAF", 2, replacement + replacement},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(isValidText(row.text));
        EXPECT_EQ(size(row.text), row.size);
        EXPECT_EQ(upper(row.text), row.upper);
        const std::string whole = substr(row.text, 1, row.size);
        EXPECT_TRUE(isValidText(whole));
        EXPECT_EQ(size(whole), row.size);
        EXPECT_EQ(upper(whole), row.upper);
        EXPECT_FALSE(isBlank(row.text));
        EXPECT_EQ(compareText(row.text, row.text), 0);
        EXPECT_TRUE(textStartsWith(row.text, substr(row.text, 1, 1)));
    }
    EXPECT_EQ(substr("a\xFFz", 2, 1), replacement);
    EXPECT_EQ(substr("a\xFFz", 3, 1), "z");
    EXPECT_EQ(upper(std::string("a\0b", 3)), std::string("A\0B", 3)) << "a NUL is a character like any";
}

TEST(Characters, UpperIsUnicodeAndIsBlankMeansOnlyBlanks) {
    EXPECT_EQ(upper("East mid"), "EAST MID");
    EXPECT_EQ(upper("caf\xC3\xA9"), "CAF\xC3\x89");
    EXPECT_EQ(upper("stra\xC3\x9F"
                    "e"),
              "STRASSE");
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank("   "));
    EXPECT_FALSE(isBlank(" x "));
    EXPECT_FALSE(isBlank("0"));
}

// ICU's own upper-casing, for the root locale, as the reference.
std::string icuUpper(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// Regression: a letter the ASCII shortcut of upper left as it was (z) went unnoticed, as no
// case held it. Every printable ASCII character, alone, in one text and in a text that is not
// ASCII only, and characters whose upper case is longer or elsewhere, agree with ICU.
TEST(Characters, UpperAgreesWithIcuOnEveryAsciiCharacterAndOnSpecialCases) {
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) {
        const std::string one(1, c);
        EXPECT_EQ(upper(one), icuUpper(one)) << "'" << one << "'";
        ascii += c;
    }
    EXPECT_EQ(upper(ascii), icuUpper(ascii));
    EXPECT_EQ(upper(ascii + "\xC3\xA9"), icuUpper(ascii + "\xC3\xA9"));
    const std::array<const char*, 10> others = {
        "\xC3\xA9",     // é
        "\xC3\x9F",     // ß, two letters
        "\xC3\xBF",     // ÿ, whose capital lies outside Latin-1
        "\xC7\x86",     // dž
        "\xEF\xAC\x81", // the ligature fi, two letters
        "\xCF\x82",     // final sigma
        "\xC4\xB1",     // dotless i
        "\xC5\x89",     // n preceded by apostrophe
        "\xD0\xB6",     // Cyrillic zhe
        "\xD6\x87",     // Armenian ech yiwn
    };
    for (const char* text : others)
        EXPECT_EQ(upper(text), icuUpper(text)) << text;
    EXPECT_EQ(upper("z\xC3\x9F"), "ZSS");
}

// Upper-casing looks Latin, Greek, Cyrillic, Armenian, Hebrew and Arabic letters up in a table
// of its own; what it gives must be ICU's root upper-casing of the whole text, also for
// letters that become two or three ("ß", "ŉ", "ΐ") and next to text beyond the table.
TEST(Characters, UpperIsIcuRootUpperCasingForMixedText) {
    auto utf8 = [](UChar32 c) {
        std::string text;
        return icu::UnicodeString(c).toUTF8String(text);
    };
    for (UChar32 c = 0x80; c < 0x800; ++c) {
        // Built by appending: a literal before a temporary draws GCC 12's false -Wrestrict.
        std::string text = "a";
        text += utf8(c);
        text += 'z';
        text += utf8(c);
        ASSERT_EQ(upper(text), icuUpper(text)) << "U+" << std::hex << c;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<UChar32> small(0x20, 0x7FF);
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        for (int length = n % 9 + 1; length > 0; --length) {
            UChar32 c = small(random);
            if (n % 5 == 0 && length == 1)
                c = 0xFB00 + n % 7; // a ligature beyond the table: "ﬀ" and its neighbours
            text += utf8(c);
        }
        ASSERT_EQ(upper(text), icuUpper(text)) << inQuotes(text);
    }
}

// A bad name in a message must stay readable: what would vanish or break the line shows as
// \xNN or \uNNNN, the message stays valid text, and a huge name is cut (counted in characters).
TEST(Messages, InQuotesShowsControlAndInvisibleCharactersAndBadBytesAndCutsLongTexts) {
    const std::string e = "\xC3\xA9"; // é, two bytes
    const auto repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        return all;
    };
    struct Row {
        const char* what;
        std::string text;
        std::string shown;
    };
    const std::array rows = {
        Row{"plain", "Load1", "\"Load1\""},
        Row{"empty", "", "\"\""},
        Row{"accented", "caf" + e, "\"caf" + e + "\""},
        Row{"NUL", std::string("Lo\0ad", 5), "\"Lo\\x00ad\""},
        Row{"line feed and tab", "a\nb\tc", "\"a\\x0Ab\\x09c\""},
        Row{"DEL", "a\x7F", "\"a\\x7F\""},
        Row{"stray byte", "a\xFFz", "\"a\\xFFz\""},
        Row{"cut character", "caf\xC3", "\"caf\\xC3\""},
        // Characters that show as nothing or as a bare blank, as \uNNNN in the same spirit.
        Row{"zero-width non-joiner", "We\u200Cst", "\"We\\u200Cst\""},
        Row{"byte order mark", "\uFEFFLoad1", "\"\\uFEFFLoad1\""},
        Row{"no-break space", "West\u00A0", "\"West\\u00A0\""},
        Row{"line and paragraph separators", "a\u2028b\u2029", "\"a\\u2028b\\u2029\""},
        Row{"next line, a C1 control", "a\u0085b", "\"a\\u0085b\""},
        Row{"right-to-left override", "\u202Eabc", "\"\\u202Eabc\""},
        Row{"language tag beyond U+FFFF", "x\U000E0001", "\"x\\U000E0001\""},
        Row{"visible characters beyond ASCII", "\u00E9\u4E2D\U0001F600", "\"\u00E9\u4E2D\U0001F600\""},
        Row{"200 characters", std::string(200, 'x'), '"' + std::string(200, 'x') + '"'},
        Row{"201 two-byte characters", repeated(e, 201), '"' + repeated(e, 200) + "\"… (402 bytes in all)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(inQuotes(row.text), row.shown);
        EXPECT_TRUE(isValidText(inQuotes(row.text)));
    }
}

TEST(Comparison, IgnoresCaseAndRespectsAccents) {
    EXPECT_TRUE(textEqual("carrot", "Carrot"));
    EXPECT_FALSE(textEqual("cafe", "caf\xC3\xA9"));
    EXPECT_LT(compareText("apple", "Banana"), 0);
    EXPECT_GT(compareText("West", "east"), 0);
    EXPECT_LT(compareText("Mad", "mAdd"), 0);
    EXPECT_TRUE(textStartsWith("Carrot", "car"));
    EXPECT_TRUE(textStartsWith("caf\xC3\xA9 noir", "CAF\xC3\x89"));
    EXPECT_FALSE(textStartsWith("cafe", "caf\xC3\xA9"));
    EXPECT_FALSE(textStartsWith("ca", "car"));
    EXPECT_TRUE(textStartsWith("anything", ""));
    EXPECT_FALSE(collatorVersion().empty());
}

// compareText answers printable ASCII texts from a weight table when the collator is the
// untailored one; every answer must be the collator's own.
TEST(Comparison, AsciiShortcutAgreesWithTheCollatorOnEveryCharacterPair) {
    // Under the root collation, equality of printable ASCII is equality without letter case:
    // the claim the shortcut rests on. Tailored locales may differ and go to the collator.
    const bool root = collation::locale() == "root";
    if (root) {
        EXPECT_TRUE(collation::asciiShortcut());
    }
    for (int x = 0x20; x <= 0x7E; ++x) {
        for (int y = 0x20; y <= 0x7E; ++y) {
            const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
            ASSERT_EQ(sign(compareText(a, b)), sign(collation::compareWithCollator(a, b)))
                << "'" << a << "' against '" << b << "'";
            ASSERT_EQ(textEqual(a, b), compareText(a, b) == 0);
            if (root) {
                ASSERT_EQ(textEqual(a, b), x == y || (std::isalpha(x) && (x | 0x20) == (y | 0x20)))
                    << "'" << a << "' against '" << b << "'";
            }
        }
    }
}

TEST(Comparison, AsciiShortcutAgreesWithTheCollatorOnTexts) {
    // Letters of both cases, digits, blanks and punctuation that collators like to treat
    // specially, plus two non-ASCII characters that must take the collator's path.
    const std::vector<std::string> alphabet = {"a", "A", "b", "E", "e", "z", "0",        "9",       " ",
                                               "-", "_", ".", "'", "#", "~", "\xC3\xA9", "\xC3\x9F"};
    std::mt19937 random(12345);
    auto text = [&] {
        std::string result;
        const int length = static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i)
            result += alphabet[random() % alphabet.size()];
        return result;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string a = text(), b = text();
        const int expected = sign(collation::compareWithCollator(a, b));
        ASSERT_EQ(sign(compareText(a, b)), expected) << "'" << a << "' against '" << b << "'";
        ASSERT_EQ(textEqual(a, b), expected == 0) << "'" << a << "' against '" << b << "'";
        ASSERT_EQ(textStartsWith(a, b), collation::compareWithCollator(substr(a, 1, size(b)), b) == 0)
            << "'" << a << "' starts with '" << b << "'";
    }
}

// A typed text is often longer than the item it is held against; the test for it reads only
// as much of it as the item can match, and must answer as the collator does. Characters that
// expand to several ASCII letters (㎉ is "kcal", ﬀ is "ff") and ignorable ones (soft hyphen,
// zero width joiner) let a short item begin a longer text.
TEST(Comparison, StartsWithAnswersAsTheCollatorForPrefixesLongerThanTheText) {
    const std::vector<std::string> alphabet = {"a", "A", "f", "k", "c", "l", " ", "-", "\xC3\xA9",
                                               "\xE3\x8E\x89", "\xEF\xAC\x80", "\xC2\xAD", "\xE2\x80\x8D",
                                               "\xCC\x81"};
    std::mt19937 random(2024);
    auto text = [&](int most) {
        std::string result;
        const int length = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int i = 0; i < length; ++i)
            result += alphabet[random() % alphabet.size()];
        return result;
    };
    const std::vector<std::pair<std::string, std::string>> named = {
        {"\xE3\x8E\x89", "kcal"}, {"\xE3\x8E\x89", "kcalx"}, {"\xEF\xAC\x80", "FF"},
        {"a", "a\xC2\xAD\xC2\xAD\xE2\x80\x8D"}, {"ab", "abc\xC3\xA9"}, {"ab", "a\xC3\xA9"},
        {"caf\xC3\xA9", "CAF\xC3\x89 noir"}, {"ca", "car"},
    };
    auto check = [](const std::string& a, const std::string& b) {
        ASSERT_EQ(textStartsWith(a, b), collation::compareWithCollator(substr(a, 1, size(b)), b) == 0)
            << "'" << a << "' starts with '" << b << "'";
    };
    for (const auto& [a, b] : named)
        check(a, b);
    EXPECT_TRUE(textStartsWith("\xE3\x8E\x89", "KCAL"));
    EXPECT_TRUE(textStartsWith("a", "A\xC2\xAD\xE2\x80\x8D"));
    for (int i = 0; i < 20000; ++i) {
        const std::string a = text(4);
        check(a, a + text(3));
        check(a, text(3) + std::string(40, 'x'));
        check(a, std::string(random() % 6, 'k') + text(3));
    }
}

TEST(StringBuiltIn, GivesPlainDigitsShortestDoublesAndTwoDecimalMoney) {
    EXPECT_EQ(String(6), "6");
    EXPECT_EQ(String(std::int64_t{-2147483648LL}), "-2147483648");
    const std::array<std::pair<double, const char*>, 8> doubles = {{
        {328.5, "328.5"},
        {17.01, "17.01"},
        {22.40, "22.4"},
        {100.1, "100.1"},
        {100000.0, "100000"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "0"},
        {1e20, "1e+20"},
    }};
    for (const auto& [number, text] : doubles)
        EXPECT_EQ(String(number), text);
    EXPECT_EQ(String(Money::fromInteger(874)), "874.00");
    EXPECT_EQ(String(Money::fromDouble(328.5)), "328.50");
    EXPECT_EQ(String(Money::fromDouble(22.40)), "22.40");
    EXPECT_EQ(String(Money::fromHundredths(-50)), "-0.50");
    EXPECT_EQ(String(Money::fromHundredths(5)), "0.05");
    // The longest texts there are, which a buffer too short for them would cut.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(String(Money::fromHundredths(lowest)), "-92233720368547758.08");
    EXPECT_EQ(String(Money::fromHundredths(highest)), "92233720368547758.07");
    EXPECT_EQ(String(lowest), "-9223372036854775808");
    EXPECT_EQ(String(highest), "9223372036854775807");
}

TEST(SmallIntBuiltIn, RefusesValuesOutsideSixteenBits) {
    EXPECT_EQ(SmallInt(32767), 32767);
    EXPECT_EQ(SmallInt(-32768), -32768);
    for (std::int64_t outside : {32768LL, -32769LL, 70000LL}) {
        try {
            SmallInt(outside);
            ADD_FAILURE() << outside << " was accepted";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), "SmallInt");
            EXPECT_NE(error.reason().find(std::to_string(outside)), std::string::npos);
        }
    }
}

} // namespace
} // namespace ddl
