// The search behind a list's default typing.
//
// An item begins with a text T of n characters when its first n characters equal T under the
// host's comparison. Such an item's sort key has the primary weights of T at its start as long
// as the item collates as its first n characters followed by the rest (it splits cleanly), so
// among the items sorted by key, every one that begins with T lies in T's primary range. That
// range also holds items that share T's letters but not its accents, so each candidate is
// confirmed with textStartsWith, earliest list position first. Items that do not split cleanly
// are few and are tried one by one. Printable ASCII items, under the ASCII shortcut, are keyed
// by their character weights, which answer a printable ASCII text exactly.
//
// A typed text can be far longer than any item. An item begins with it only if the item's
// primary weights begin with the text's, so the text's are made only as long as the longest
// item's, and its ASCII is looked at only as far as the longest ASCII item: a key costs what
// the items cost, not what the text has grown to.
//
// Sections: sorted keys; building; searching.

#include "host/form/internal/ItemSearch.h"

#include "host/text/Collation.h"
#include "host/text/Text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <queue>

namespace ddl {

// ---- Sorted keys -------------------------------------------------------------------------

namespace {

// An entry by the first 16 bytes of its key, big-endian, zero after its end: no key holds a
// zero byte, so these order as the keys do, up to the keys that share their first 16 bytes.
struct Sortable {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint32_t entry = 0;
};

constexpr std::size_t prefixBytes = 16;

unsigned digitOf(const Sortable& at, std::size_t byte) {
    const std::uint64_t word = byte < 8 ? at.high : at.low;
    return static_cast<unsigned>(word >> (56 - 8 * (byte % 8))) & 0xFFU;
}

// The entries in ascending order of key, equal keys in the order of the entries (which come
// in list order). A radix sort on the
// first 16 bytes, least significant byte first, passes over no byte that every key shares
// (the "Item " of "Item 1" to "Item 1000000"); the few runs whose keys go on past 16 bytes
// are then sorted on the whole key.
std::vector<std::uint32_t> sortedOrder(const std::string& keys, const std::vector<std::uint32_t>& ends) {
    const std::size_t count = ends.size();
    auto keyOf = [&](std::uint32_t entry) {
        const std::uint32_t begin = entry == 0 ? 0 : ends[entry - 1];
        return std::string_view(keys).substr(begin, ends[entry] - begin);
    };
    std::vector<Sortable> sorting(count);
    std::vector<std::array<std::size_t, 256>> counts(prefixBytes, std::array<std::size_t, 256>{});
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        const std::string_view key = keyOf(entry);
        std::array<unsigned char, prefixBytes> bytes{};
        std::memcpy(bytes.data(), key.data(), std::min(key.size(), prefixBytes));
        Sortable& at = sorting[entry];
        for (std::size_t byte = 0; byte < prefixBytes; ++byte) {
            (byte < 8 ? at.high : at.low) |= std::uint64_t{bytes[byte]} << (56 - 8 * (byte % 8));
            ++counts[byte][bytes[byte]];
        }
        at.entry = entry;
    }
    std::vector<Sortable> spare(count);
    for (std::size_t byte = prefixBytes; byte-- > 0;) {
        const auto& histogram = counts[byte];
        if (std::any_of(histogram.begin(), histogram.end(), [&](std::size_t n) { return n == count; }))
            continue;
        std::array<std::size_t, 256> next{};
        for (std::size_t digit = 1; digit < 256; ++digit)
            next[digit] = next[digit - 1] + histogram[digit - 1];
        for (const Sortable& at : sorting)
            spare[next[digitOf(at, byte)]++] = at;
        sorting.swap(spare);
    }
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = sorting[i].entry;
    // Runs with the same first 16 bytes, where some key is longer, on the whole key.
    for (std::size_t first = 0; first < count;) {
        std::size_t last = first + 1;
        bool longer = keyOf(order[first]).size() > prefixBytes;
        while (last < count && sorting[last].high == sorting[first].high &&
               sorting[last].low == sorting[first].low) {
            longer = longer || keyOf(order[last]).size() > prefixBytes;
            ++last;
        }
        if (longer && last - first > 1)
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                             order.begin() + static_cast<std::ptrdiff_t>(last),
                             [&](std::uint32_t a, std::uint32_t b) { return keyOf(a) < keyOf(b); });
        first = last;
    }
    return order;
}

} // namespace

void SortedKeys::build(std::string keys, const std::vector<std::uint32_t>& ends,
                       const std::vector<std::uint32_t>& positions) {
    const std::size_t count = ends.size();
    auto keyOf = [&](std::uint32_t entry) {
        const std::uint32_t begin = entry == 0 ? 0 : ends[entry - 1];
        return std::string_view(keys).substr(begin, ends[entry] - begin);
    };
    const std::vector<std::uint32_t> order = sortedOrder(keys, ends);

    m_keys.clear();
    m_keys.reserve(keys.size());
    m_ends.resize(count);
    m_positions.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_keys.append(keyOf(order[i]));
        m_ends[i] = static_cast<std::uint32_t>(m_keys.size());
        m_positions[i] = positions[order[i]];
    }

    m_leaves = 1;
    while (m_leaves < count)
        m_leaves *= 2;
    m_least.assign(2 * m_leaves, std::numeric_limits<std::uint32_t>::max());
    std::copy(m_positions.begin(), m_positions.end(),
              m_least.begin() + static_cast<std::ptrdiff_t>(m_leaves));
    for (std::size_t node = m_leaves - 1; node >= 1; --node)
        m_least[node] = std::min(m_least[2 * node], m_least[2 * node + 1]);
}

std::pair<std::size_t, std::size_t> SortedKeys::range(std::string_view low, std::string_view high) const {
    auto lowerBound = [&](std::string_view key) {
        std::size_t first = 0;
        std::size_t count = m_positions.size();
        while (count > 0) {
            const std::size_t half = count / 2;
            if (keyAt(first + half) < key) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    };
    const std::size_t first = lowerBound(low);
    return {first, std::max(first, lowerBound(high))};
}

template <class Take>
std::uint32_t SortedKeys::earliest(std::size_t first, std::size_t last, std::uint32_t limit,
                                   Take&& take) const {
    if (first >= last)
        return limit;
    // The nodes that cover [first, last) exactly, then the nodes under them, taken least
    // position first: the leaves come out in ascending order of position.
    using Node = std::pair<std::uint32_t, std::size_t>; // least position, node
    std::priority_queue<Node, std::vector<Node>, std::greater<>> waiting;
    auto push = [&](std::size_t node) {
        if (m_least[node] < limit)
            waiting.push({m_least[node], node});
    };
    for (std::size_t low = first + m_leaves, high = last + m_leaves; low < high; low /= 2, high /= 2) {
        if (low & 1)
            push(low++);
        if (high & 1)
            push(--high);
    }
    while (!waiting.empty()) {
        const auto [least, node] = waiting.top();
        waiting.pop();
        if (least >= limit)
            break;
        if (node >= m_leaves) {
            if (take(least))
                return least;
            continue;
        }
        push(2 * node);
        push(2 * node + 1);
    }
    return limit;
}

// ---- Building ----------------------------------------------------------------------------

namespace {

bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

void appendWeights(std::string_view text, std::string& key) {
    const std::uint8_t* weights = collation::asciiWeights();
    const std::size_t start = key.size();
    key.resize(start + text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        key[start + i] = static_cast<char>(weights[static_cast<unsigned char>(text[i])]);
}

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

} // namespace

ItemSearch::ItemSearch(const ItemStore& items) {
    const bool shortcut = collation::asciiShortcut();
    std::vector<std::uint32_t> collated;
    std::string asciiKeys;
    std::vector<std::uint32_t> asciiEnds;
    if (shortcut) {
        asciiKeys.reserve(items.textBytes());
        asciiEnds.reserve(items.size());
        m_asciiPositions.reserve(items.size());
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string_view text = items[i];
        const auto position = static_cast<std::uint32_t>(i);
        if (shortcut && isPrintableAscii(text)) {
            m_longestAscii = std::max(m_longestAscii, text.size());
            appendWeights(text, asciiKeys);
            asciiEnds.push_back(static_cast<std::uint32_t>(asciiKeys.size()));
            m_asciiPositions.push_back(position);
        } else if (collation::splitsCleanly(text)) {
            collated.push_back(position);
        } else {
            m_loose.push_back(position);
        }
    }
    m_asciiByWeight.build(std::move(asciiKeys), asciiEnds, m_asciiPositions);
    buildCollated(items, collated, m_collated);
}

void ItemSearch::buildCollated(const ItemStore& items, const std::vector<std::uint32_t>& positions,
                               CollatedKeys& into) const {
    std::string keys;
    std::vector<std::uint32_t> ends;
    ends.reserve(positions.size());
    for (const std::uint32_t position : positions) {
        const std::size_t start = keys.size();
        collation::appendSortKey(items[position], keys);
        const std::size_t primary = std::string_view(keys).substr(start).find('\x01');
        into.longestPrimary = std::max(into.longestPrimary, std::min(primary, keys.size() - start));
        ends.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    into.keys.build(std::move(keys), ends, positions);
}

// ---- Searching ---------------------------------------------------------------------------

std::optional<std::size_t> ItemSearch::firstBeginningWith(const ItemStore& items,
                                                          std::string_view text) const {
    if (items.empty())
        return std::nullopt;
    if (text.empty())
        return 0;
    auto confirmed = [&](std::uint32_t position) { return textStartsWith(items[position], text); };
    std::uint32_t best = none;

    // Whether the text is printable ASCII matters only as far as the longest ASCII item and
    // one byte more: a text that goes on in printable ASCII past them begins none of them, by
    // weights or by sort keys (each of its characters carries one primary weight).
    bool asciiText = false;
    bool pastAsciiItems = false;
    if (collation::asciiShortcut()) {
        const std::string_view start = text.substr(0, std::min(text.size(), m_longestAscii + 1));
        if (isPrintableAscii(start)) {
            pastAsciiItems = text.size() > m_longestAscii;
            asciiText = !pastAsciiItems;
        }
    }
    std::string low;
    std::string high;
    if (asciiText) {
        // Weights answer exactly: the earliest item in the range is the one.
        appendWeights(text, low);
        high = low;
        high.push_back('\xFF');
        const auto [first, last] = m_asciiByWeight.range(low, high);
        best = m_asciiByWeight.earliest(first, last, best, [](std::uint32_t) { return true; });
    }

    // A text beyond printable ASCII may still begin an ASCII item ("ｐ" begins "pear"); the
    // ASCII items get sort keys the first time one is typed.
    const bool asciiByKeys = !asciiText && !pastAsciiItems && !m_asciiPositions.empty();
    if (asciiByKeys && !m_asciiCollated) {
        auto built = std::make_unique<CollatedKeys>();
        buildCollated(items, m_asciiPositions, *built);
        m_asciiCollated = std::move(built);
    }
    // The text's primary weights, made no longer than those of the longest item.
    const std::size_t longest =
        std::max(m_collated.longestPrimary, asciiByKeys ? m_asciiCollated->longestPrimary : 0);
    std::string primary;
    if (collation::appendPrimaryWeights(text, longest, primary)) {
        collation::primaryPrefixRange(primary, low, high);
        const std::array<const CollatedKeys*, 2> searched{asciiByKeys ? m_asciiCollated.get() : nullptr,
                                                          &m_collated};
        for (const CollatedKeys* keys : searched) {
            if (!keys || primary.size() > keys->longestPrimary)
                continue;
            const auto [first, last] = keys->keys.range(low, high);
            best = keys->keys.earliest(first, last, best, confirmed);
        }
    }

    for (const std::uint32_t position : m_loose) {
        if (position >= best)
            break;
        if (confirmed(position)) {
            best = position;
            break;
        }
    }
    if (best == none)
        return std::nullopt;
    return best;
}

} // namespace ddl
