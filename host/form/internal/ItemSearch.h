#pragma once

// The search behind a list's default typing: the first item that begins with a text under the
// host's comparison, found without reading every item, and without reading more of the text
// than the longest item can match, so that a key costs the same however long the typed text
// has grown. Built over the items as they stand and thrown away when they change; its answers
// are always those of reading the items from the first on.

#include "host/form/ItemStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

// Keys in ascending byte order, each with the list position (from 0) of its item, and the
// least position under every run of them, so that the earliest item in a run of keys is found
// in a few steps and the others follow in the order of their positions.
class SortedKeys {
public:
    struct Entry {
        std::string_view key;
        std::uint32_t position;
    };
    // `keys` holds the keys one after another; entry i ends at ends[i].
    void build(std::string keys, const std::vector<std::uint32_t>& ends,
               const std::vector<std::uint32_t>& positions);
    bool empty() const { return m_positions.empty(); }

    // The run of entries whose keys lie in [low, high).
    std::pair<std::size_t, std::size_t> range(std::string_view low, std::string_view high) const;
    // Tries the positions of entries [first, last) in ascending order, those below `limit`,
    // until `take` returns true for one; that position, or `limit` when none was taken.
    template <class Take>
    std::uint32_t earliest(std::size_t first, std::size_t last, std::uint32_t limit, Take&& take) const;

private:
    std::string_view keyAt(std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_keys).substr(begin, m_ends[index] - begin);
    }

    std::string m_keys;
    std::vector<std::uint32_t> m_ends;
    std::vector<std::uint32_t> m_positions;
    // Least positions over a binary tree of the entries: node 1 is the root, node n has
    // children 2n and 2n + 1, and entry i is leaf m_leaves + i.
    std::vector<std::uint32_t> m_least;
    std::size_t m_leaves = 0;
};

class ItemSearch {
public:
    explicit ItemSearch(const ItemStore& items);

    // The position (from 0) of the first item that begins with `text`; nullopt when none does.
    // `items` are the ones it was built over.
    std::optional<std::size_t> firstBeginningWith(const ItemStore& items, std::string_view text) const;

    // Lists shorter than this are read from the first item on: building would cost more.
    static constexpr std::size_t worthBuilding = 64;

private:
    // Items by their sort keys, with the longest primary level among them: a text whose
    // primary weights are longer begins none of them.
    struct CollatedKeys {
        SortedKeys keys;
        std::size_t longestPrimary = 0;
    };
    void buildCollated(const ItemStore& items, const std::vector<std::uint32_t>& positions,
                       CollatedKeys& into) const;

    // Under the printable-ASCII shortcut: the items of printable ASCII by their weights, which
    // answer a printable ASCII text exactly, and the longest of them in bytes.
    SortedKeys m_asciiByWeight;
    std::vector<std::uint32_t> m_asciiPositions;
    std::size_t m_longestAscii = 0;
    // The other items that split cleanly, by their sort keys; and, made on the first text that
    // is not printable ASCII, the ASCII items by theirs.
    CollatedKeys m_collated;
    mutable std::unique_ptr<CollatedKeys> m_asciiCollated;
    // Items that do not split cleanly, tried one by one, in list order.
    std::vector<std::uint32_t> m_loose;
};

} // namespace ddl
