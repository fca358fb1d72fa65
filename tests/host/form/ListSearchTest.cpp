// The default typing on long lists: the item a typed text selects is the first that begins
// with it, exactly as reading the list from the top finds it, whatever the list holds (accents
// precomposed or combining, case, ß and ẞ, ignorable and full-width characters, contractions
// of the root collation, items equal under the comparison), and after the list changes.

#include "tests/host/form/FormFixture.h"

#include "host/text/Text.h"
#include "host/text/TextPositions.h"

#include <algorithm>
#include <array>
#include <random>
#include <utility>

namespace ddl::test {
namespace {

// Pieces from which the items are drawn at random.
const std::vector<std::string> trickyPieces{
    "a",
    "A",
    "b",
    "e",
    "E",
    "s",
    "S",
    " ",
    "-",
    "1",
    "\xC3\xA1",  // á
    "\xC3\x81",  // Á
    "a\xCC\x81", // a, combining acute
    "\xC3\xA9",  // é
    "e\xCC\x81", // e, combining acute
    "\xCC\x81",  // a combining acute on its own
    "\xCC\xA3",  // combining dot below
    "\xC3\x9F",  // ß
    "ss",
    "SS",
    "\xE1\xBA\x9E", // ẞ
    "\xC3\xA6",
    "ae", // æ, ae
    "\xEF\xBD\x90",
    "p",        // full-width p, p
    "\xC2\xAD", // soft hyphen, ignorable
    "\xC4\xB1",
    "\xC4\xB0", // ı, İ
    "\xC3\xB6",
    "o\xCC\x88", // ö precomposed and combining
    "\xD0\xB8\xCC\x86",
    "\xD0\xB9", // и with combining breve, й
    "\xE0\xB9\x80",
    "\xE0\xB8\x81", // Thai sara e, ko kai: a contraction of the root collation
    "\xE1\x84\x80",
    "\xE1\x85\xA1",
    "\xEA\xB0\x80", // Hangul jamo and a syllable
    "\xEF\xB7\x91",
    "4",
    "L",         // U+FDD1, a noncharacter that begins ICU's own contractions with "4" and "L"
    "L\xC2\xB7", // L, middle dot
    "\xE3\x82\xAB",
    "\xE3\x83\xBC", // katakana ka, long vowel mark
};
const std::vector<std::string> plainPieces{"Item ", "0", "1", "2", "9", "x", "X", "-", " "};
const std::vector<std::string> accentedPieces{
    "P\xC3\xA2t\xC3\xA9 ", "p\xC3\xA2te ", "Pate ", "0", "1", "9", "\xC3\xA9", "e", "E"};

std::string draw(std::mt19937& random, const std::vector<std::string>& pieces, int most) {
    std::uniform_int_distribution<int> count(1, most);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::string text;
    for (int n = count(random); n > 0; --n)
        text += pieces[piece(random)];
    return text;
}

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int n = 0; n < times; ++n)
        text += piece;
    return text;
}

// What reading the items from the first on finds: the number of the first item that begins
// with `text`, 0 for none.
std::int64_t readFromTheTop(const List& list, std::string_view text) {
    const ListItems items = list.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (textStartsWith(items[i], text))
            return static_cast<std::int64_t>(i) + 1;
    return 0;
}

struct SearchCase {
    const char* name;
    const std::vector<std::string>* pieces;
    int items;
    unsigned seed;
};

class ListSearch : public FormTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    // Texts to type: beginnings of items cut after any character, in their own case and upper
    // case, texts drawn from the same pieces that may begin nothing, and texts longer than the
    // items: an item with more after it (which an ignorable or combining piece may still let
    // it begin) and one with a long tail of ignorable characters, which it begins.
    std::vector<std::string> texts(std::mt19937& random) const {
        const ListItems items = fruitList().items();
        std::vector<std::string> result;
        std::uniform_int_distribution<std::size_t> pick(0, items.size() - 1);
        for (int n = 0; n < 150; ++n) {
            const std::string item(items[pick(random)]);
            const std::int64_t length = size(item);
            const std::int64_t cut = std::uniform_int_distribution<std::int64_t>(1, length)(random);
            const std::string beginning = substr(item, 1, cut);
            result.push_back(beginning);
            result.push_back(upper(beginning));
            result.push_back(draw(random, *GetParam().pieces, 3));
            result.push_back(item + draw(random, *GetParam().pieces, 3));
            if (n % 10 == 0)
                result.push_back(item + repeated("\xC2\xAD", 300)); // soft hyphens
        }
        // The longest items whole, and with an ignorable character after them: the search
        // reads a text only as far as the longest items reach.
        std::vector<std::string> longest;
        for (const auto& item : items)
            longest.emplace_back(item);
        std::sort(longest.begin(), longest.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        longest.resize(std::min<std::size_t>(longest.size(), 20));
        for (const std::string& item : longest) {
            result.push_back(item);
            result.push_back(item + "\xC2\xAD");
            result.push_back(item + "x");
        }
        return result;
    }
};

TEST_P(ListSearch, TypingSelectsTheFirstItemThatBeginsWithTheText) {
    const SearchCase& row = GetParam();
    std::mt19937 random(row.seed);
    std::vector<std::string> items;
    for (int n = 0; n < row.items; ++n)
        items.push_back(draw(random, *row.pieces, 5));
    // Some items twice, and some that differ only in case, so that equal keys meet.
    for (int n = 0; n < row.items / 10; ++n) {
        items.push_back(items[static_cast<std::size_t>(n) * 7 % items.size()]);
        items.push_back(upper(items[static_cast<std::size_t>(n) * 3 % items.size()]));
    }
    std::shuffle(items.begin(), items.end(), random);
    List& list = fruitList();
    list.setItems(items);
    form.clickInto("fruitField");

    for (const std::string& text : texts(random)) {
        SCOPED_TRACE(inQuotes(text));
        EXPECT_EQ(list.firstBeginningWith(text), readFromTheTop(list, text));
    }

    // The same through the keyboard: after each key the selection is where the text so far
    // leads, or stays where it was when no item begins with it.
    for (int n = 0; n < 40; ++n) {
        const std::string text =
            n % 2 == 0 ? std::string(list.items()[static_cast<std::size_t>(n * 13) % items.size()])
                       : draw(random, *row.pieces, 4);
        fruit->setValue("");
        list.setSelection(1);
        std::string typed;
        const std::vector<std::string> keys = typedCharacters(text).value();
        for (const std::string& key : keys) {
            const std::int64_t before = list.selection();
            form.typeChar(key);
            typed += key;
            SCOPED_TRACE(inQuotes(typed));
            ASSERT_EQ(fruit->value(), typed);
            const std::int64_t expected = readFromTheTop(list, typed);
            EXPECT_EQ(list.selection(), expected > 0 ? expected : before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListSearch,
                         ::testing::Values(SearchCase{"tricky", &trickyPieces, 400, 1},
                                           SearchCase{"trickyLonger", &trickyPieces, 1500, 2},
                                           SearchCase{"plain", &plainPieces, 800, 3},
                                           SearchCase{"accented", &accentedPieces, 800, 4}),
                         [](const auto& row) { return std::string(row.param.name); });

// Long items that share their first 16 bytes are ordered on their whole text: two that differ
// only at the end, standing in the list in the reverse of their order, are each found.
TEST_F(FormTest, LongItemsThatDifferOnlyAtTheEndAreEachFound) {
    struct Row {
        const char* typed;
        std::int64_t found;     // the first item that begins with it, 0 for none
        std::int64_t selection; // after typing it key by key
    };
    const std::array rows{
        Row{"Customer account 2", 1, 1},
        Row{"Customer account 1", 2, 2},
        Row{"customer ACCOUNT 1", 2, 2},
        Row{"Customer account", 1, 1},
        Row{"Customer account 3", 0, 1}, // left where "Customer account" put it
    };
    std::vector<std::string> items{"Customer account 2", "Customer account 1"};
    for (int n = 0; n < 70; ++n)
        items.push_back("Other item " + std::to_string(n));
    List& list = fruitList();
    list.setItems(items);
    form.clickInto("fruitField");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        fruit->setValue("");
        list.setSelection(5);
        type(row.typed);
        EXPECT_EQ(list.selection(), row.selection);
        EXPECT_EQ(list.firstBeginningWith(row.typed), row.found);
    }
}

// A method that rewrites the list between two keys: the second key finds the new items.
TEST_F(FormTest, TypingAfterTheListChangedFindsTheNewItems) {
    std::vector<std::string> items;
    for (int n = 0; n < 500; ++n)
        items.push_back("Item " + std::to_string(n));
    List& list = fruitList();
    list.setItems(items);
    form.clickInto("fruitField");
    type("Item 4");
    EXPECT_EQ(list.selection(), 5);

    bool rewritten = false;
    form.onKeyChar("fruitField", [&rewritten](Form& f, KeyEvent&) {
        if (std::exchange(rewritten, true))
            return;
        List& own = f.list("fruitList");
        own.setSelection(2);
        own.setValue("Item 49 first");
        own.setSelection(own.count() + 1);
        own.setValue("Item 4990");
    });
    type("9");
    EXPECT_EQ(list.selection(), 2) << "the rewritten second item now comes first";
    type("9");
    EXPECT_EQ(list.selection(), 500);
    type("0");
    EXPECT_EQ(list.selection(), 501) << "only the appended item begins with Item 4990";
}

} // namespace
} // namespace ddl::test
