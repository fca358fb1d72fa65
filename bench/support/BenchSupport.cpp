/*
 * Makes the inputs the benchmarks run on and takes a reading of the heap. List items and table
 * records are computed from their number and the arguments alone, so runs with the same arguments
 * measure the same data. The directory is made once and kept for later calls.
 */
#include "bench/support/BenchSupport.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/text/Money.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ddl::bench {

const std::filesystem::path& benchDirectory() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ddl-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself, so the string holds the directory's
        // real name only after this call.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(benchDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

std::vector<std::string> generatedItems(std::int64_t count) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t n = 1; n <= count; ++n)
        items.push_back("item " + std::to_string(n));
    return items;
}

std::vector<std::string> numberedItems(int count, std::string_view stem, int digits) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    char text[32];
    const std::string prefix(stem);
    for (int n = 0; n < count; ++n) {
        // `digits` is a least width: at 3, item 7 ends in " 007" and item 1000 in " 1000". The
        // buffer has room for the space, 30 digits and the terminator.
        std::snprintf(text, sizeof text, " %0*d", digits, n);
        items.push_back(prefix + text);
    }
    return items;
}

void createNumberedLoad1(DataServices& data, int records) {
    data.createTable("Load1", {{"Key", "A6"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
    data.createIndex("Load1", "Field 1", "Field_1_Index");
    data.createIndex("Load1", "Field 2", "Field_2_Index");
    TCursor TC(data);
    TC.open("Load1");
    TC.edit();
    static const char* const words[] = {"West", "East", "Mid", "North", "South"};
    for (int n = 1; n <= records; ++n) {
        std::string key = std::to_string(n);
        // Keys end at 999999: with a seventh digit the unsigned subtraction would wrap and insert
        // would throw.
        key.insert(0, 6 - key.size(), '0');
        TC.insertRecord();
        TC["Key"] = key;
        TC["Field 1"] = words[n % 5];
        // 7919 shares no factor with 100,000, so the amounts scatter without an early repeat:
        // record 13 gives 102,947, cut to 2,947, which is 29.47.
        TC["Field 2"] = Money::fromHundredths(n * 7919 % 100'000);
    }
    TC.endEdit();
}

std::vector<std::string> accentedItems(int count) {
    // A hex escape takes in every hex digit that follows it, so a word with a letter from a to f
    // right after an accented one needs its literal split there.
    static const char* const words[26] = {
        "\xC3\x82tre",            // Âtre
        "B\xC3\xA2ton",           // Bâton
        "C\xC3\xA2line",          // Câline
        "D\xC3\xA9j\xC3\xA0",     // Déjà
        "\xC3\x89t\xC3\xA9",      // Été
        "F\xC3\xAAte",            // Fête
        "G\xC3\xA2teau",          // Gâteau
        "H\xC3\xB4tel",           // Hôtel
        "\xC3\x8Ele",             // Île
        "J\xC3\xA9r\xC3\xB4me",   // Jérôme
        "K\xC3\xA9ros\xC3\xA8ne", // Kérosène
        "L\xC3\xA8vre",           // Lèvre
        "M\xC3\xA2t",             // Mât
        "N\xC3\xA9on",            // Néon
        "\xC3\x94ter",            // Ôter
        "P\xC3\xA2t\xC3\xA9",     // Pâté
        "Qu\xC3\xAAte",           // Quête
        "R\xC3\xAAve",            // Rêve
        "S\xC3\xBBr",             // Sûr
        "T\xC3\xAAte",            // Tête
        "\xC3\x9Btile",           // Ûtile
        "V\xC3\xA9lo",            // Vélo
        "W\xC3\xA4rme",           // Wärme
        "X\xC3\xA9non",           // Xénon
        "Y\xC3\xA9ti",            // Yéti
        "Z\xC3\xA8le"             // Zèle
    };
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        std::string digits = std::to_string(n);
        digits.insert(0, 5 - digits.size(), '0');
        // Integer division makes the runs: with a count of 100, n = 3 gives 78 / 100, word 0, and
        // n = 4 gives 104 / 100, word 1.
        items.push_back(
            std::string(words[static_cast<std::size_t>(n) * 26 / static_cast<std::size_t>(count)]) + " " +
            digits);
    }
    return items;
}

std::size_t heapBytesInUse() {
    // uordblks leaves out the separately mapped blocks, so a long list's buffer could go uncounted
    // without hblkhd.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace ddl::bench
