#pragma once

// The items of a drop-down list: their text in a few large blocks with one small slot per
// item, so that a list of a million short items holds little more than their text; and the
// views through which the host and its methods read them in place.
//
// Sections: ItemText (one item, read in place); ItemStore (the storage); ListItems (all items,
// read in place).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

// ---- ItemText ----------------------------------------------------------------------------

// The text of one item, read where the list holds it: valid until the list next changes, like
// a view of any container. It is a std::string_view wherever one is taken, and becomes a
// std::string where one is needed (a field's value, a method's local text), so that reading
// list.value() copies nothing unless the caller keeps the text.
class ItemText : public std::string_view {
public:
    constexpr ItemText() = default;
    constexpr ItemText(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }

    friend std::string operator+(std::string left, ItemText right) {
        left.append(right.data(), right.size());
        return left;
    }
    friend std::string operator+(ItemText left, const std::string& right) {
        std::string joined(left);
        joined += right;
        return joined;
    }
    friend std::string operator+(const char* left, ItemText right) { return std::string(left) + right; }
};

// ---- ItemStore ---------------------------------------------------------------------------

// Item texts packed into blocks that never move once written. A block holds up to 1 MiB (an
// item longer than that gets a block of its own), and the first blocks of a list are small,
// so that a list of ten items costs tens of bytes, not a megabyte. A replaced item whose new
// text fits is rewritten in place; a longer one goes to the end, and the bytes left behind are
// counted and given back by rewriting the blocks once they outweigh the live text.
class ItemStore {
public:
    ItemStore() = default;
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    std::size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    ItemText operator[](std::size_t index) const {
        const Slot& slot = m_slots[index];
        if (slot.length == 0)
            return {}; // an empty item may stand in a list that has no block yet
        return std::string_view(m_blocks[slot.block].bytes.get() + slot.offset, slot.length);
    }

    // Replaces every item; the new texts get one block of exactly their size.
    void assign(const std::vector<std::string>& texts);
    // The same from texts packed one after another in `packed`, each ending where `ends` says.
    void assign(std::string_view packed, const std::vector<std::size_t>& ends);
    void set(std::size_t index, std::string_view text);
    void append(std::string_view text);
    // Adds empty items or drops the tail.
    void resize(std::size_t count);
    // Drops every item and gives the memory back.
    void clear();

    // Bytes of live text, and bytes held for it in all (blocks, slots, their spare room).
    std::size_t textBytes() const { return m_liveBytes; }
    std::size_t heldBytes() const;

private:
    struct Slot {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
    };

    // Room for `length` more bytes at the end of the last block, a new block when it has none.
    Slot place(std::size_t length);
    void addBlock(std::size_t atLeast);
    // Rewrites the live texts into fresh blocks once the bytes left behind outweigh them.
    void compactIfWasteful();

    std::vector<Block> m_blocks;
    std::vector<Slot> m_slots;
    std::size_t m_liveBytes = 0;
    std::size_t m_deadBytes = 0;
};

// ---- ListItems ---------------------------------------------------------------------------

// Every item of a list, read in place (List::items()): valid until the list next changes.
class ListItems {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ItemText;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ItemText;

        const_iterator() = default;
        const_iterator(const ItemStore* store, std::size_t index) : m_store(store), m_index(index) {}
        ItemText operator*() const { return (*m_store)[m_index]; }
        ItemText operator[](difference_type n) const {
            return (*m_store)[m_index + static_cast<std::size_t>(n)];
        }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        const_iterator& operator--() {
            --m_index;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --m_index;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            m_index += static_cast<std::size_t>(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            m_index -= static_cast<std::size_t>(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator at, difference_type n) { return at += n; }
        friend const_iterator operator+(difference_type n, const_iterator at) { return at += n; }
        friend const_iterator operator-(const_iterator at, difference_type n) { return at -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.m_index <=> b.m_index;
        }

    private:
        const ItemStore* m_store = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = ItemText;
    using size_type = std::size_t;

    explicit ListItems(const ItemStore& store) : m_store(&store) {}

    std::size_t size() const { return m_store->size(); }
    bool empty() const { return m_store->empty(); }
    ItemText operator[](std::size_t index) const { return (*m_store)[index]; }
    ItemText front() const { return (*m_store)[0]; }
    ItemText back() const { return (*m_store)[size() - 1]; }
    const_iterator begin() const { return {m_store, 0}; }
    const_iterator end() const { return {m_store, size()}; }

    // A copy of every text, for callers that keep them past the next change.
    std::vector<std::string> toVector() const { return {begin(), end()}; }

    friend bool operator==(const ListItems& items, const std::vector<std::string>& texts) {
        if (items.size() != texts.size())
            return false;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (items[i] != texts[i])
                return false;
        return true;
    }

private:
    const ItemStore* m_store;
};

} // namespace ddl
