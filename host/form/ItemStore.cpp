/*
 * Stores item texts as bytes in shared blocks, with a slot per item giving block, offset and
 * length. New text gets its room from place(), which opens a further block through addBlock() when
 * the last one is too full, and the caller then copies the bytes in. Two counters, live and dead
 * bytes, are kept in step by each change and decide when compactIfWasteful() rewrites everything.
 * Slots must be up to date before that call, since it finds the live text through them.
 */
#include "host/form/ItemStore.h"

#include "host/text/HostError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ddl {

namespace {

// The largest block that many items share, and the first block of a list that grows one item
// at a time; each further block doubles the last, up to the largest.
constexpr std::size_t largestSharedBlock = std::size_t{1} << 20;
constexpr std::size_t firstBlock = 256;
// Below this many bytes left behind, rewriting the blocks is not worth it.
constexpr std::size_t smallestWasteToCompact = std::size_t{64} << 10;

// Slots and blocks keep lengths in 32 bits, so a longer text is refused here rather than cut short
// by the cast.
std::uint32_t checkedLength(std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw HostError("list.value", "an item of " + std::to_string(length) + " bytes is longer than 4 GiB");
    return static_cast<std::uint32_t>(length);
}

} // namespace

// The old items go first, so a text that is too long leaves the list empty.
void ItemStore::assign(const std::vector<std::string>& texts) {
    clear();
    std::size_t total = 0;
    for (const std::string& text : texts)
        total += checkedLength(text.size());
    m_slots.reserve(texts.size());
    // One block cannot exceed what 32 bits count; text beyond that spills into further blocks
    // through place(). A list of only empty items needs no block.
    if (total > 0)
        addBlock(std::min(total, std::size_t{std::numeric_limits<std::uint32_t>::max()}));
    for (const std::string& text : texts)
        append(text);
}

// `ends` holds ascending offsets from the start of `packed`: "abcde" with ends 2, 2, 5 gives "ab",
// an empty item and "cde". `packed` must not point into this list, whose blocks are freed first.
void ItemStore::assign(std::string_view packed, const std::vector<std::size_t>& ends) {
    clear();
    m_slots.reserve(ends.size());
    if (!packed.empty())
        addBlock(std::min(packed.size(), std::size_t{std::numeric_limits<std::uint32_t>::max()}));
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        append(packed.substr(begin, end - begin));
        begin = end;
    }
}

// The index must be below size(); it is not checked.
void ItemStore::set(std::size_t index, std::string_view text) {
    Slot& slot = m_slots[index];
    const std::uint32_t length = checkedLength(text.size());
    if (length <= slot.length) {
        // In place; the text may be another item of this list, so the bytes may overlap.
        if (length > 0)
            std::memmove(m_blocks[slot.block].bytes.get() + slot.offset, text.data(), length);
        // Shrinking 10 bytes to 4 makes 6 dead. The slot forgets that tail, so a later text of 10
        // bytes is placed anew.
        m_deadBytes += slot.length - length;
        m_liveBytes -= slot.length - length;
        slot.length = length;
        return;
    }
    // Blocks never move, so `text` stays readable while a new block is added for it.
    const Slot placed = place(length);
    std::memcpy(m_blocks[placed.block].bytes.get() + placed.offset, text.data(), length);
    // The counters read the old length through `slot`, so they must change before the slot is
    // overwritten.
    m_deadBytes += slot.length;
    m_liveBytes += length - slot.length;
    m_slots[index] = placed;
    // Compaction comes last because it frees the old blocks, and `text` may point into one of
    // them.
    compactIfWasteful();
}

void ItemStore::append(std::string_view text) {
    const std::uint32_t length = checkedLength(text.size());
    // An empty item takes no room and may be added before a block exists; its zero length keeps
    // readers away from the block index.
    const Slot placed = length > 0 ? place(length) : Slot{};
    if (length > 0)
        std::memcpy(m_blocks[placed.block].bytes.get() + placed.offset, text.data(), length);
    m_slots.push_back(placed);
    m_liveBytes += length;
}

void ItemStore::resize(std::size_t count) {
    if (count == 0) {
        clear();
        return;
    }
    // When the list grows, this loop does nothing and the new slots start as empty items.
    for (std::size_t i = count; i < m_slots.size(); ++i) {
        m_deadBytes += m_slots[i].length;
        m_liveBytes -= m_slots[i].length;
    }
    m_slots.resize(count);
    compactIfWasteful();
}

void ItemStore::clear() {
    // Swapping with an empty vector gives the memory back, which clear() on the vector would not.
    std::vector<Block>().swap(m_blocks);
    std::vector<Slot>().swap(m_slots);
    m_liveBytes = 0;
    m_deadBytes = 0;
}

std::size_t ItemStore::heldBytes() const {
    std::size_t held = m_slots.capacity() * sizeof(Slot) + m_blocks.capacity() * sizeof(Block);
    for (const Block& block : m_blocks)
        held += block.capacity;
    return held;
}

// Only the last block is tried. With 6 bytes free in a block of 256, a text of 10 opens a block of
// 512, and those 6 stay unused without counting as dead.
ItemStore::Slot ItemStore::place(std::size_t length) {
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < length) {
        const std::size_t grown =
            m_blocks.empty()
                ? firstBlock
                : std::min<std::size_t>(std::size_t{m_blocks.back().capacity} * 2, largestSharedBlock);
        addBlock(std::max(grown, length));
    }
    Block& block = m_blocks.back();
    const Slot placed{static_cast<std::uint32_t>(m_blocks.size() - 1), block.used,
                      static_cast<std::uint32_t>(length)};
    block.used += static_cast<std::uint32_t>(length);
    return placed;
}

void ItemStore::addBlock(std::size_t atLeast) {
    if (m_blocks.size() >= std::numeric_limits<std::uint32_t>::max())
        throw HostError("list", "the list has no room for more text");
    Block block;
    block.capacity = checkedLength(atLeast);
    block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
    m_blocks.push_back(std::move(block));
}

void ItemStore::compactIfWasteful() {
    // Both limits must be reached: 100 KiB dead beside 300 KiB live stays, beside 80 KiB it is
    // rewritten. A rewrite thus never copies more bytes than it gives up.
    if (m_deadBytes < smallestWasteToCompact || m_deadBytes < m_liveBytes)
        return;
    // The old blocks stay alive here until every slot has been copied, and are freed on return.
    std::vector<Block> old;
    old.swap(m_blocks);
    const std::size_t live = m_liveBytes;
    if (live > 0)
        addBlock(std::min(live, std::size_t{std::numeric_limits<std::uint32_t>::max()}));
    for (Slot& slot : m_slots) {
        // An item emptied in place still names its old block, so its slot is reset.
        if (slot.length == 0) {
            slot = Slot{};
            continue;
        }
        const Slot placed = place(slot.length);
        std::memcpy(m_blocks[placed.block].bytes.get() + placed.offset,
                    old[slot.block].bytes.get() + slot.offset, slot.length);
        slot = placed;
    }
    m_deadBytes = 0;
}

} // namespace ddl
