// Sort keys of the host's collator, their primary-level prefix ranges, and the test of whether
// a text collates as its parts wherever it is cut.

#include "host/text/Collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstdint>
#include <unordered_set>

namespace ddl::collation {

void appendSortKey(std::string_view text, std::string& key) {
    const UCollator* host = collator();
    const icu::UnicodeString wide =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const std::size_t start = key.size();
    // Most keys of short texts fit in a few bytes per character; ICU says how many it needs.
    std::size_t room = 16 + 3 * static_cast<std::size_t>(wide.length());
    for (;;) {
        key.resize(start + room);
        const int32_t length =
            ucol_getSortKey(host, wide.getBuffer(), wide.length(),
                            reinterpret_cast<uint8_t*>(key.data() + start), static_cast<int32_t>(room));
        if (length <= 0) {
            key.resize(start);
            return;
        }
        // The length counts the terminating zero, which orders nothing.
        if (static_cast<std::size_t>(length) <= room) {
            key.resize(start + static_cast<std::size_t>(length) - 1);
            return;
        }
        room = static_cast<std::size_t>(length);
    }
}

void primaryPrefixRange(std::string_view key, std::string& low, std::string& high) {
    // The primary level is the bytes before the first level separator (01); no primary weight
    // has a byte below 03. Keys that begin with those bytes are the texts whose primary
    // weights begin so; none of them holds FF FF right after, as ICU keeps that for bounds.
    // (ucol_getBound does the same for a key with primary weights, but for a text of
    // ignorable characters alone it takes the separator for the end of a level.)
    const std::string_view primary = key.substr(0, std::min(key.find('\x01'), key.size()));
    low.assign(primary);
    high.assign(primary);
    high.append("\xFF\xFF");
}

bool appendPrimaryWeights(std::string_view text, std::size_t limit, std::string& primary) {
    // The sort key's first bytes, made as far as they are asked for: the primary level comes
    // first, and it ends at the first 01.
    UCharIterator characters;
    uiter_setUTF8(&characters, text.data(),
                  static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX)));
    std::uint32_t state[2] = {0, 0};
    const std::size_t start = primary.size();
    const std::size_t wanted = limit < INT32_MAX ? limit + 1 : INT32_MAX;
    primary.resize(start + wanted);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t made = ucol_nextSortKeyPart(collator(), &characters, state,
                                              reinterpret_cast<uint8_t*>(primary.data() + start),
                                              static_cast<int32_t>(wanted), &status);
    if (U_FAILURE(status) || made < 0) {
        // Made whole instead.
        primary.resize(start);
        std::string key;
        appendSortKey(text, key);
        const std::size_t level = std::min(key.find('\x01'), key.size());
        if (level > limit)
            return false;
        primary.append(key, 0, level);
        return true;
    }
    const std::string_view part(primary.data() + start, static_cast<std::size_t>(made));
    const std::size_t level = part.find('\x01');
    if (level == std::string_view::npos && static_cast<std::size_t>(made) == wanted) {
        primary.resize(start);
        return false;
    }
    primary.resize(start + std::min(level, part.size()));
    return true;
}

namespace {

// The characters that may join what stands before them: every character but the first of
// each contraction and context of the collator's rules. Combining marks are tested by their
// property; characters below U+0800 are looked up in a table made once.
class Joiners {
public:
    Joiners() {
        UErrorCode status = U_ZERO_ERROR;
        USet* contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(collator(), contractions, nullptr, true, &status);
        if (U_SUCCESS(status)) {
            const int32_t items = uset_getItemCount(contractions);
            std::array<UChar, 64> text{};
            for (int32_t i = 0; i < items; ++i) {
                UChar32 start = 0;
                UChar32 end = 0;
                status = U_ZERO_ERROR;
                const int32_t length = uset_getItem(contractions, i, &start, &end, text.data(),
                                                    static_cast<int32_t>(text.size()), &status);
                if (U_FAILURE(status) || length <= 0)
                    continue; // a range of single code points, or a string too long to matter
                int32_t at = 0;
                UChar32 first = 0;
                U16_NEXT(text.data(), at, length, first); // the first may begin anything
                // ICU's own contractions begin with noncharacters (U+FDD1 and "4"), which no
                // text is meant to hold: a text that holds the first is set apart instead,
                // rather than every text with a digit.
                if (U_IS_UNICODE_NONCHAR(first)) {
                    m_rareStarters.insert(first);
                    continue;
                }
                while (at < length) {
                    UChar32 c = 0;
                    U16_NEXT(text.data(), at, length, c);
                    m_continuations.insert(c);
                }
            }
        }
        uset_close(contractions);
        for (UChar32 c = 0; c < 0x800; ++c)
            m_small[static_cast<std::size_t>(c)] = slowJoins(c);
    }

    bool joins(UChar32 c) const {
        if (c >= 0 && c < 0x800)
            return m_small[static_cast<std::size_t>(c)];
        return slowJoins(c);
    }
    // A noncharacter that begins one of ICU's own contractions, wherever it stands.
    bool isRareStarter(UChar32 c) const { return c >= 0x800 && m_rareStarters.contains(c); }

private:
    bool slowJoins(UChar32 c) const {
        return u_getIntPropertyValue(c, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0 ||
               m_continuations.contains(c);
    }

    std::unordered_set<UChar32> m_continuations;
    std::unordered_set<UChar32> m_rareStarters;
    std::bitset<0x800> m_small;
};

const Joiners& joiners() {
    static const Joiners table;
    return table;
}

} // namespace

bool splitsCleanly(std::string_view text) {
    const Joiners& table = joiners();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0, index = 0; i < length; ++index) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || table.isRareStarter(c))
            return false;
        if (index > 0 && table.joins(c))
            return false;
    }
    return true;
}

} // namespace ddl::collation
