// The host's text rules.
//
// Sections: characters (size, characterLength, substr, upper, isBlank, ASCII case); texts in
// messages (inQuotes); the comparison (collator set-up, the printable-ASCII shortcut,
// compareText, textStartsWith); String and SmallInt.

#include "host/text/Text.h"

#include "host/text/Collation.h"
#include "host/text/HostError.h"
#include "host/text/TextPositions.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <system_error>
#include <vector>

namespace ddl {

// ---- Characters ---------------------------------------------------------------------------

namespace {

bool isPrintableAscii(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool allPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isPrintableAscii(static_cast<unsigned char>(c)); });
}

} // namespace

std::int64_t size(std::string_view text) {
    if (allPrintableAscii(text))
        return static_cast<std::int64_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::int64_t count = 0;
    for (int32_t i = 0; i < length; ++count) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        (void)c;
    }
    return count;
}

bool isValidText(std::string_view text) {
    if (allPrintableAscii(text))
        return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::size_t characterLength(std::string_view text) {
    if (text.empty())
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // No character is longer than four bytes.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), 4));
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    return c < 0 ? 0 : static_cast<std::size_t>(i);
}

std::string substr(std::string_view text, std::int64_t start, std::int64_t length) {
    if (length <= 0)
        return {};
    if (start < 1) {
        // Characters before the first are not there: a start of 0 with length 3 gives two.
        // Summed first, so that no start or length, however far out, overflows.
        length = (length + start) - 1;
        start = 1;
        if (length <= 0)
            return {};
    }
    const std::size_t from = byteOffset(text, start - 1);
    const std::size_t to = from + byteOffset(text.substr(from), length);
    const std::string_view part = text.substr(from, to - from);
    if (isValidText(part))
        return std::string(part);
    // Each ill-formed sequence is one character (as size counts it) and comes out as U+FFFD,
    // as upper gives it, so the built-ins hand on valid text only.
    std::string result;
    const auto* bytes = reinterpret_cast<const uint8_t*>(part.data());
    const auto partLength = static_cast<int32_t>(part.size());
    for (int32_t i = 0; i < partLength;) {
        const int32_t begin = i;
        UChar32 c;
        U8_NEXT(bytes, i, partLength, c);
        if (c < 0)
            result += "\xEF\xBF\xBD";
        else
            result.append(part.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
    }
    return result;
}

namespace {

// The root locale's upper case of each character below U+0800 (Latin, Greek, Cyrillic,
// Armenian, Hebrew, Arabic), made once with ICU. The root locale maps every character on its
// own, whatever stands around it, so a text of these characters is upper-cased by looking each
// one up; "ß" becomes "SS" here as it does in ICU.
class SmallUpper {
public:
    SmallUpper() {
        for (UChar32 c = 0x80; c < 0x800; ++c) {
            icu::UnicodeString one(c);
            one.toUpper(icu::Locale::getRoot());
            std::string mapped;
            one.toUTF8String(mapped);
            Entry& entry = m_entries[static_cast<std::size_t>(c - 0x80)];
            if (mapped.size() > entry.bytes.size()) {
                m_complete = false;
                continue;
            }
            std::copy(mapped.begin(), mapped.end(), entry.bytes.begin());
            entry.length = static_cast<std::uint8_t>(mapped.size());
        }
    }

    // False when the text holds a character beyond U+07FF or an ill-formed byte; `result`
    // is then incomplete.
    bool upper(std::string_view text, std::string& result) const {
        if (!m_complete)
            return false;
        result.reserve(text.size() + 4);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        for (std::size_t i = 0; i < text.size();) {
            const uint8_t lead = bytes[i];
            if (lead < 0x80) {
                result.push_back(lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A')
                                                            : static_cast<char>(lead));
                ++i;
                continue;
            }
            // Two bytes, 110xxxxx 10xxxxxx, and not an overlong form of an ASCII character.
            if (lead < 0xC2 || lead > 0xDF || i + 1 >= text.size() || (bytes[i + 1] & 0xC0) != 0x80)
                return false;
            const UChar32 c = ((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
            const Entry& entry = m_entries[static_cast<std::size_t>(c - 0x80)];
            result.append(entry.bytes.data(), entry.length);
            i += 2;
        }
        return true;
    }

private:
    struct Entry {
        std::array<char, 8> bytes{};
        std::uint8_t length = 0;
    };
    std::array<Entry, 0x800 - 0x80> m_entries{};
    bool m_complete = true;
};

const SmallUpper& smallUpper() {
    static const SmallUpper table;
    return table;
}

} // namespace

std::string upper(std::string_view text) {
    if (allPrintableAscii(text)) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return result;
    }
    {
        std::string result;
        if (smallUpper().upper(text, result))
            return result;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

bool isBlank(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return false;
    }
    return true;
}

namespace {

char lowerAsciiLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAsciiLetter(x) == lowerAsciiLetter(y); });
}

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = lowerAsciiLetter(c);
    return result;
}

// ---- Texts in messages --------------------------------------------------------------------

namespace {

// Longer texts are cut in messages: a name of a million characters helps nobody read one.
constexpr std::size_t maxQuotedCharacters = 200;

// Characters that show as nothing, or as a plain blank, where a message is read: format
// characters (U+200C, U+FEFF, the direction marks), the other controls (U+0085), the line and
// paragraph separators, blanks other than the space, and what Unicode says a reader may ignore.
bool isInvisible(UChar32 c) {
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    case U_SPACE_SEPARATOR:
        return c != U' ';
    default:
        return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

} // namespace

std::string inQuotes(std::string_view text) {
    std::string result = "\"";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        if (characters == maxQuotedCharacters)
            return result + "\"… (" + std::to_string(text.size()) + " bytes in all)";
        const std::size_t length = characterLength(text.substr(i));
        const auto byte = static_cast<unsigned char>(text[i]);
        if (length == 0 || isControlCharacter(byte)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            result += escape;
            ++i;
            continue;
        }
        UChar32 c = 0;
        if (length > 1) {
            std::int32_t at = 0;
            U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data() + i), at,
                    static_cast<std::int32_t>(length), c);
        }
        if (length > 1 && isInvisible(c)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                          static_cast<unsigned>(c));
            result += escape;
        } else {
            result.append(text.substr(i, length));
        }
        i += length;
    }
    return result + "\"";
}

// ---- The comparison -----------------------------------------------------------------------

namespace {

// The process's collation locale, read as the C library would read LC_COLLATE: LC_ALL first,
// then LC_COLLATE, then LANG. The codeset and modifier ("de_DE.UTF-8@euro") mean nothing to
// ICU and are dropped; C and POSIX mean the root collation.
std::string collationLocaleFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        std::string name = value;
        name.resize(std::min(name.find_first_of(".@"), name.size()));
        if (name.empty() || name == "C" || name == "POSIX")
            return "";
        return name;
    }
    return "";
}

struct Collator {
    UCollator* collator = nullptr;
    std::string locale;
    std::string version;
    bool asciiShortcut = false;
    // For printable ASCII: the character's place in the collator's order, equal for
    // characters that compare equal ('a' and 'A').
    std::array<std::uint8_t, 128> weight{};

    Collator() {
        UErrorCode status = U_ZERO_ERROR;
        const std::string requested = collationLocaleFromEnvironment();
        collator = ucol_open(requested.c_str(), &status);
        if (U_FAILURE(status) || !collator) {
            status = U_ZERO_ERROR;
            collator = ucol_open("", &status);
        }
        if (U_FAILURE(status) || !collator)
            std::abort(); // ICU without its root collation data cannot compare anything.
        ucol_setStrength(collator, UCOL_SECONDARY);

        status = U_ZERO_ERROR;
        const char* actual = ucol_getLocaleByType(collator, ULOC_ACTUAL_LOCALE, &status);
        locale = (U_SUCCESS(status) && actual && *actual) ? actual : "root";

        UVersionInfo info;
        ucol_getVersion(collator, info);
        char text[U_MAX_VERSION_STRING_LENGTH];
        u_versionToString(info, text);
        version = "icu-collation " + std::string(text) + " " + locale + " secondary";

        int32_t rulesLength = 0;
        ucol_getRules(collator, &rulesLength);
        status = U_ZERO_ERROR;
        const bool nonIgnorable =
            ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE;
        const bool numericOff = ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF;
        if (rulesLength == 0 && nonIgnorable && numericOff && U_SUCCESS(status))
            asciiShortcut = buildWeights();
    }

    ~Collator() { ucol_close(collator); }
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    int compare(std::string_view a, std::string_view b) const {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()),
                                                         b.data(), static_cast<int32_t>(b.size()), &status);
        if (U_FAILURE(status))
            return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
        return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
    }

    // Orders the printable ASCII characters with the collator itself and numbers them. The
    // shortcut is taken only when every character is non-ignorable (it sorts after "") and
    // equal characters are exactly the two cases of a letter.
    bool buildWeights() {
        std::vector<char> characters(0x7F - 0x20);
        std::iota(characters.begin(), characters.end(), char(0x20));
        static const std::string all = [] {
            std::string text;
            for (int c = 0; c < 0x80; ++c)
                text += static_cast<char>(c);
            return text;
        }();
        auto single = [](char c) { return std::string_view(all).substr(static_cast<unsigned char>(c), 1); };
        for (char c : characters)
            if (compare(single(c), "") <= 0)
                return false;
        std::stable_sort(characters.begin(), characters.end(),
                         [&](char x, char y) { return compare(single(x), single(y)) < 0; });
        std::uint8_t next = 0;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(characters[i]);
            if (i > 0 && compare(single(characters[i - 1]), single(characters[i])) == 0) {
                const unsigned char previous = static_cast<unsigned char>(characters[i - 1]);
                if ((previous | 0x20) != (c | 0x20) || !std::isalpha(c))
                    return false;
                weight[c] = weight[previous];
            } else {
                weight[c] = ++next;
            }
        }
        return true;
    }
};

const Collator& hostCollator() {
    static const Collator collator; // thread-safe initialisation
    return collator;
}

} // namespace

namespace collation {

int compareWithCollator(std::string_view a, std::string_view b) {
    return hostCollator().compare(a, b);
}

bool asciiShortcut() {
    return hostCollator().asciiShortcut;
}

std::string locale() {
    return hostCollator().locale;
}

const UCollator* collator() {
    return hostCollator().collator;
}

const std::uint8_t* asciiWeights() {
    return hostCollator().weight.data();
}

} // namespace collation

int compareText(std::string_view a, std::string_view b) {
    // The same bytes are the same text: asked once a record by loops that drop repeats.
    if (a == b)
        return 0;
    const Collator& collator = hostCollator();
    if (collator.asciiShortcut && allPrintableAscii(a) && allPrintableAscii(b)) {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            const std::uint8_t x = collator.weight[static_cast<unsigned char>(a[i])];
            const std::uint8_t y = collator.weight[static_cast<unsigned char>(b[i])];
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // The same bytes are the same text; the collator need not look.
    if (a == b)
        return 0;
    return collator.compare(a, b);
}

bool textStartsWith(std::string_view text, std::string_view prefix) {
    if (prefix.empty())
        return true;
    // A typed text may be far longer than the item it is held against, and this runs once per
    // item at every key: nothing here reads more of the prefix than the text can match.
    const Collator& collator = hostCollator();
    if (collator.asciiShortcut) {
        // A printable ASCII text of n characters has n primary weights, one each, and so does
        // a prefix whose first n + 1 bytes are printable ASCII, at least n + 1.
        const std::size_t reach = std::min(prefix.size(), text.size() + 1);
        if (allPrintableAscii(prefix.substr(0, reach))) {
            if (text.size() < prefix.size()) {
                if (allPrintableAscii(text))
                    return false;
            } else if (allPrintableAscii(text.substr(0, prefix.size()))) {
                for (std::size_t i = 0; i < prefix.size(); ++i)
                    if (collator.weight[static_cast<unsigned char>(text[i])] !=
                        collator.weight[static_cast<unsigned char>(prefix[i])])
                        return false;
                return true;
            }
        }
    }
    if (text.starts_with(prefix) && isValidText(prefix))
        return true;
    // The text's first size(prefix) characters, read in place and copied nowhere: the two are
    // walked side by side, so that a prefix longer than the text is read only as far as the
    // text goes. The collator reads ill-formed bytes as U+FFFD, as substr would give them, and
    // stops at the first difference.
    std::size_t inText = 0;
    for (std::size_t inPrefix = 0; inText < text.size() && inPrefix < prefix.size();) {
        inText = nextCodePoint(text, inText);
        inPrefix = nextCodePoint(prefix, inPrefix);
    }
    return collator.compare(text.substr(0, inText), prefix) == 0;
}

std::string collationKey(std::string_view text) {
    const UCollator* collator = hostCollator().collator;
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string key(64, '\0');
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator, unicode.getBuffer(), unicode.length(),
                            reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            // Without the terminating zero byte, which orders nothing.
            key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

std::string collatorVersion() {
    return hostCollator().version;
}

// ---- String and SmallInt -------------------------------------------------------------------

std::string String(std::int64_t number) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

std::string String(double number) {
    if (number == 0.0)
        return "0"; // also for -0.0
    char buffer[64];
    const double magnitude = std::fabs(number);
    // Plain digits for the everyday range ("100000", "0.001"), exponent form beyond it.
    const bool fixed = std::isfinite(number) && magnitude >= 1e-5 && magnitude < 1e15;
    const auto result = fixed
                            ? std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

std::string String(Money amount) {
    const std::int64_t hundredths = amount.hundredths();
    // In unsigned arithmetic so that the most negative amount has a magnitude too.
    const std::uint64_t magnitude =
        hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    // Written into one buffer, then made a string once.
    char text[32];
    char* end = text;
    if (hundredths < 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, magnitude / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + magnitude % 100 / 10);
    *end++ = static_cast<char>('0' + magnitude % 10);
    return std::string(text, end);
}

std::int16_t SmallInt(std::int64_t number) {
    if (number < -32768 || number > 32767)
        throw HostError("SmallInt", std::to_string(number) + " is outside -32768..32767");
    return static_cast<std::int16_t>(number);
}

} // namespace ddl
