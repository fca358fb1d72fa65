// Positions in UTF-8 text, asked directly: where the caret stands and steps, which bytes a
// character index means, the words of a double click and of Ctrl+Left and Ctrl+Right, and how
// a text splits into the keys that type it. Offsets are bytes.

#include "host/text/TextPositions.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace ddl {
namespace {

// "é" as "e" and a combining acute accent (3 bytes), and a flag of two regional indicators
// (8 bytes): each is one step of the caret.
constexpr std::string_view combined = "e\u0301x";
constexpr std::string_view flag = "a\U0001F1EB\U0001F1F7b";

TEST(TextPositionsTest, TheCaretStepsOverWhatAUserSeesAsOneCharacter) {
    struct Row {
        const char* why;
        std::string_view text;
        std::size_t from;
        std::size_t next;
        std::size_t previous;
    };
    const std::array rows{
        Row{"ASCII steps by a byte", "abc", 1, 2, 0},
        Row{"at the end the caret stays", "abc", 3, 3, 2},
        Row{"at the start the caret stays", "abc", 0, 1, 0},
        Row{"a letter and its combining accent are one step", combined, 0, 3, 0},
        Row{"back over the accented letter", combined, 3, 4, 0},
        Row{"a flag of two code points is one step", flag, 1, 9, 0},
        Row{"back over the flag", flag, 9, 10, 1},
        Row{"CR LF is one step", "a\r\nb", 1, 3, 0},
        Row{"a two-byte letter", "\xC3\xA9t\xC3\xA9", 0, 2, 0},
        Row{"past the end is the end", "abc", 7, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(nextCaretPosition(row.text, row.from), row.next);
        EXPECT_EQ(previousCaretPosition(row.text, row.from), row.previous);
    }
}

TEST(TextPositionsTest, CodePointsAndCharacterIndexesCountEachCodePointOnce) {
    // The accent alone is a code point: Backspace takes it back without its letter.
    EXPECT_EQ(previousCodePoint(combined, 3), 1u);
    EXPECT_EQ(nextCodePoint(combined, 0), 1u);
    // An ill-formed byte counts as one, as `size` counts it.
    EXPECT_EQ(nextCodePoint("a\xFF" "b", 1), 2u);
    struct Row {
        std::string_view text;
        std::int64_t characters;
        std::size_t offset;
    };
    const std::array rows{
        Row{"caf\xC3\xA9s", 0, 0}, Row{"caf\xC3\xA9s", 3, 3}, Row{"caf\xC3\xA9s", 4, 5},
        Row{"caf\xC3\xA9s", 5, 6}, Row{"caf\xC3\xA9s", 99, 6}, Row{"caf\xC3\xA9s", -1, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(byteOffset(row.text, row.characters), row.offset) << row.characters;
}

TEST(TextPositionsTest, WordsAreFoundAsADoubleClickAndTheWordMovesSeeThem) {
    struct Row {
        const char* why;
        std::string_view text;
        std::size_t at;
        std::pair<std::size_t, std::size_t> word;
        std::size_t nextStart;
        std::size_t previousStart;
    };
    // "Mirugai maki, 12.22 each" : words at 0-7, 8-12, 14-19, 20-24.
    constexpr std::string_view text = "Mirugai maki, 12.22 each";
    const std::array rows{
        Row{"inside the first word", text, 3, {0, 7}, 8, 0},
        Row{"at a word's start: the word after, back to the one before", text, 8, {8, 12}, 14, 0},
        Row{"at a word's end, before punctuation", text, 12, {8, 12}, 14, 8},
        Row{"between the punctuation and the blank after it", text, 13, {13, 14}, 14, 8},
        Row{"a number with its decimal point is one word", text, 16, {14, 19}, 20, 14},
        Row{"in the last word the next start is the end", text, 22, {20, 24}, 24, 20},
        Row{"at the end", text, 24, {20, 24}, 24, 20},
        Row{"at the start", text, 0, {0, 7}, 8, 0},
        Row{"an accented word is whole", "un caf\xC3\xA9 noir", 4, {3, 8}, 9, 3},
        Row{"an empty text", "", 0, {0, 0}, 0, 0},
        Row{"only blanks", "   ", 1, {0, 3}, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(wordAt(row.text, row.at), row.word);
        EXPECT_EQ(nextWordStart(row.text, row.at), row.nextStart);
        EXPECT_EQ(previousWordStart(row.text, row.at), row.previousStart);
    }
}

TEST(TextPositionsTest, TypedCharactersAreOneCodePointEachAndBrokenTextIsNone) {
    const auto keys = typedCharacters("a\xC3\xA9\U0001F600");
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::vector<std::string>{"a", "\xC3\xA9", "\U0001F600"}));
    EXPECT_EQ(typedCharacters(combined)->size(), 3u) << "the accent is a key of its own";
    EXPECT_EQ(typedCharacters("")->size(), 0u);
    EXPECT_FALSE(typedCharacters("a\xFF"));
    EXPECT_FALSE(typedCharacters("\xC0\xAF")) << "an overlong form";
    EXPECT_FALSE(typedCharacters("\xED\xA0\x80")) << "a UTF-16 surrogate";
}

TEST(TextPositionsTest, Utf16LengthCountsCodeUnits) {
    EXPECT_EQ(utf16Length(""), 0);
    EXPECT_EQ(utf16Length("caf\xC3\xA9"), 4);
    EXPECT_EQ(utf16Length("\U0001F600"), 2) << "beyond the basic plane: a surrogate pair";
}

} // namespace
} // namespace ddl
