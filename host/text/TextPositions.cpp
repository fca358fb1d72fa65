// Positions in UTF-8 text.
//
// Sections: code points; caret positions (ICU's character break iterator, with a shortcut
// between ASCII characters); words (ICU's word break iterator); typed characters; UTF-16
// lengths.

#include "host/text/TextPositions.h"

#include "host/text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace ddl {

// ---- Code points --------------------------------------------------------------------------

namespace {

const uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

} // namespace

std::size_t nextCodePoint(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return text.size();
    const auto length = static_cast<int64_t>(text.size());
    auto i = static_cast<int64_t>(offset);
    UChar32 c;
    // Read as `size` reads it, so that an ill-formed sequence is one character here as there.
    U8_NEXT(bytesOf(text), i, length, c);
    (void)c;
    return static_cast<std::size_t>(i);
}

std::size_t previousCodePoint(std::string_view text, std::size_t offset) {
    if (offset == 0)
        return 0;
    auto i = static_cast<int64_t>(std::min(offset, text.size()));
    U8_BACK_1(bytesOf(text), 0, i);
    return static_cast<std::size_t>(i);
}

std::size_t byteOffset(std::string_view text, std::int64_t characters) {
    std::size_t at = 0;
    for (std::int64_t n = 0; n < characters && at < text.size(); ++n)
        at = nextCodePoint(text, at);
    return at;
}

// ---- Caret positions ----------------------------------------------------------------------

namespace {

bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Between two ASCII characters there is always a cluster boundary, except inside CR LF; no
// ASCII character extends the one before it or joins the one after it.
bool asciiBoundary(std::string_view text, std::size_t at) {
    if (at == 0 || at >= text.size())
        return true;
    return isAscii(text[at - 1]) && isAscii(text[at]) && !(text[at - 1] == '\r' && text[at] == '\n');
}

// A break iterator over UTF-8 text read in place, made once per thread and kind: making one
// loads ICU's rules.
class Breaks {
public:
    using Make = icu::BreakIterator* (*)(const icu::Locale&, UErrorCode&);

    explicit Breaks(Make make) {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(make(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            m_iterator.reset();
    }

    // Runs `read` on the iterator set to `text`; nullopt when ICU cannot read it. The iterator
    // reads around the offsets asked for only, so a step costs the same in a text of any length.
    template <typename Read>
    auto over(std::string_view text, Read read) -> decltype(read(std::declval<icu::BreakIterator&>())) {
        if (!m_iterator || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        UText utf8 = UTEXT_INITIALIZER;
        utext_openUTF8(&utf8, text.data(), static_cast<int64_t>(text.size()), &status);
        m_iterator->setText(&utf8, status);
        auto result = U_SUCCESS(status) ? read(*m_iterator) : std::nullopt;
        utext_close(&utf8);
        return U_SUCCESS(status) ? result : std::nullopt;
    }

private:
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

// The cluster boundary after `offset` (forward) or before it; nullopt when ICU cannot tell.
std::optional<std::size_t> clusterStep(std::string_view text, std::size_t offset, bool forward) {
    thread_local Breaks breaks(&icu::BreakIterator::createCharacterInstance);
    return breaks.over(text, [&](icu::BreakIterator& it) -> std::optional<std::size_t> {
        const auto from = static_cast<int32_t>(offset);
        const int32_t at = forward ? it.following(from) : it.preceding(from);
        if (at == icu::BreakIterator::DONE)
            return std::nullopt;
        const auto boundary = static_cast<std::size_t>(at);
        if (forward ? (boundary <= offset || boundary > text.size()) : boundary >= offset)
            return std::nullopt;
        return boundary;
    });
}

} // namespace

std::size_t nextCaretPosition(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return text.size();
    if (isAscii(text[offset]) && asciiBoundary(text, offset + 1))
        return offset + 1;
    return clusterStep(text, offset, true).value_or(nextCodePoint(text, offset));
}

std::size_t previousCaretPosition(std::string_view text, std::size_t offset) {
    if (offset == 0)
        return 0;
    offset = std::min(offset, text.size());
    if (isAscii(text[offset - 1]) && asciiBoundary(text, offset - 1))
        return offset - 1;
    return clusterStep(text, offset, false).value_or(previousCodePoint(text, offset));
}

// ---- Words -------------------------------------------------------------------------------

namespace {

struct WordSegment {
    std::size_t start = 0;
    std::size_t end = 0;
    bool word = false; // letters or numbers, not blanks or punctuation
};

// The segment between two word boundaries that holds the character starting at `offset`
// (offset < text.size()); nullopt when ICU cannot tell.
std::optional<WordSegment> wordSegmentAt(std::string_view text, std::size_t offset) {
    thread_local Breaks breaks(&icu::BreakIterator::createWordInstance);
    return breaks.over(text, [&](icu::BreakIterator& it) -> std::optional<WordSegment> {
        const int32_t end = it.following(static_cast<int32_t>(offset));
        if (end == icu::BreakIterator::DONE)
            return std::nullopt;
        // The status of the rule that found a boundary describes the segment before it.
        const int32_t rule = it.getRuleStatus();
        const int32_t start = it.preceding(end);
        if (start == icu::BreakIterator::DONE)
            return std::nullopt;
        return WordSegment{static_cast<std::size_t>(start), static_cast<std::size_t>(end),
                           rule >= UBRK_WORD_NONE_LIMIT};
    });
}

} // namespace

std::pair<std::size_t, std::size_t> wordAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const auto segment = [&](std::size_t at) {
        return wordSegmentAt(text, at).value_or(WordSegment{at, nextCaretPosition(text, at), false});
    };
    std::optional<WordSegment> after;
    if (offset < text.size()) {
        after = segment(offset);
        if (after->word)
            return {after->start, after->end};
    }
    if (offset > 0) {
        const WordSegment before = segment(previousCodePoint(text, offset));
        if (before.word || !after)
            return {before.start, before.end};
    }
    if (after)
        return {after->start, after->end};
    return {offset, offset};
}

std::size_t nextWordStart(std::string_view text, std::size_t offset) {
    std::size_t at = std::min(offset, text.size());
    bool first = true;
    while (at < text.size()) {
        const WordSegment segment = wordSegmentAt(text, at).value_or(WordSegment{at, nextCaretPosition(text, at), false});
        // The word the caret stands in (or at the start of) is passed over; the next one's start
        // is where the caret goes.
        if (segment.word && !first && segment.start == at)
            return at;
        first = false;
        at = std::max(segment.end, nextCodePoint(text, at));
    }
    return text.size();
}

std::size_t previousWordStart(std::string_view text, std::size_t offset) {
    std::size_t at = std::min(offset, text.size());
    while (at > 0) {
        const std::size_t before = previousCodePoint(text, at);
        const WordSegment segment =
            wordSegmentAt(text, before).value_or(WordSegment{previousCaretPosition(text, at), at, false});
        at = std::min(segment.start, before);
        if (segment.word)
            return at;
    }
    return 0;
}

// ---- Typed characters ---------------------------------------------------------------------

std::optional<std::vector<std::string>> typedCharacters(std::string_view text) {
    std::vector<std::string> keys;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = characterLength(text.substr(at));
        if (length == 0)
            return std::nullopt;
        keys.emplace_back(text.substr(at, length));
        at += length;
    }
    return keys;
}

// ---- UTF-16 lengths -----------------------------------------------------------------------

std::int64_t utf16Length(std::string_view text) {
    std::int64_t units = 0;
    const auto length = static_cast<int64_t>(text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytesOf(text), i, length, c);
        // An ill-formed sequence becomes one U+FFFD, as a toolkit's UTF-8 decoder gives it.
        units += c > 0xFFFF ? 2 : 1;
    }
    return units;
}

} // namespace ddl
