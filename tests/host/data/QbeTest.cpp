/*
 * These tests run query texts through executeQBEString and read the result back from the table
 * :PRIV:Answer. A query marks the fields to show with CHECK and may give values that records have
 * to match; the answer holds the distinct results, sorted. Each accepted query replaces the
 * answer, while a refused one raises a HostError that names a line and leaves the old answer file
 * untouched. The tests therefore create Load1 first, and those about refusals also run one good
 * query before the bad ones.
 */
#include "tests/host/data/DataFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

namespace ddl::test {
namespace {

using QbeTest = DataTest;

// The two texts the form builds, piece by piece as its methods do.
std::string checkQuery(const std::string& table, const std::string& field) {
    return "QUERY\n\n" + table + ".DB | " + field + " |\n | CHECK |\n\nENDQUERY\n";
}
std::string filteredQuery(const std::string& table, const std::string& data, const std::string& criterion,
                          const std::string& value) {
    return "QUERY\n\n" + table + ".DB | " + data + "|" + criterion + "|\n| Check |" + value +
           "|\n\nENDQUERY\n";
}

TEST_F(QbeTest, CheckQueryAnswersDistinctSortedValuesInThePrivateDirectory) {
    createLoad1(data());
    const std::string text = checkQuery("Load1", "Field 1");
    ASSERT_EQ(text.size(), 49u);
    data().executeQBEString(text);
    // Load1 has six West records, three East and one Mid; each word comes out once, in sorted
    // order rather than in key order.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West"}));
    EXPECT_EQ(data().dump(":PRIV:Answer").fields, (std::vector<std::string>{"Field 1"}));
    EXPECT_TRUE(std::filesystem::exists(m_private.path() / "Answer.DB"));
    EXPECT_FALSE(data().IsTable("Answer")) << "the answer is not in the working directory";
}

TEST_F(QbeTest, FilteredQueryLeavesTheCriterionFieldOut) {
    createLoad1(data());
    const std::string text = filteredQuery("Load1", "Field 2", "Field 1", "East");
    ASSERT_EQ(text.size(), 60u);
    data().executeQBEString(text);
    // In key order the East records hold 100.10, 12.22 and 450.00, so this order shows that the
    // answer is sorted by amount.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 2"),
              (std::vector<std::string>{"12.22", "100.10", "450.00"}));
    EXPECT_EQ(data().dump(":PRIV:Answer").fields, (std::vector<std::string>{"Field 2"}));
    // A criterion that matches no record is not an error: the answer is replaced by one with the
    // field and no records.
    data().executeQBEString(filteredQuery("Load1", "Field 2", "Field 1", "North"));
    EXPECT_TRUE(data().fieldValues(":PRIV:Answer", "Field 2").empty());
}

TEST_F(QbeTest, DuplicatesAndCriteriaGoByTheHostComparison) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    // The new record repeats the amount of record 00008 and differs from its word only in case, so
    // it must add nothing to either answer below.
    tc.insertRecord();
    tc["Key"] = "00011";
    tc["Field 1"] = "east";
    tc["Field 2"] = 12.22;
    tc.endEdit();
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1").size(), 3u);
    // Case and the surrounding spaces of the criterion do not count. It finds four records, and
    // their two 12.22 merge into one.
    data().executeQBEString(filteredQuery("Load1", "Field 2", "Field 1", "  EAST "));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 2"),
              (std::vector<std::string>{"12.22", "100.10", "450.00"}));
    // Of equal spellings the answer keeps the first in byte order, the same on every run, with
    // or without a criterion, whichever way the records are found.
    for (const std::string& text :
         {checkQuery("Load1", "Field 1"),
          std::string("QUERY\nLoad1 | Field 1 | Field 2 |\n| CHECK | 12.22 |\nENDQUERY\n")}) {
        // Both texts meet "East" and "east". The capital E is byte 0x45 and the small one 0x65, so
        // "East" is the spelling kept.
        data().executeQBEString(text);
        EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1").front(), "East") << text;
    }
}

// The list that reads an answer gets the texts its query wrote; a later change to the answer
// table is what a later read shows.
TEST_F(QbeTest, AnAnswerChangedAfterItsQueryIsReadAsItIsNow) {
    createLoad1(data());
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West"}));
    TCursor tc(data());
    tc.open(":PRIV:Answer");
    tc.edit();
    tc.insertRecord();
    tc["Field 1"] = "North";
    tc.endEdit();
    // North stands after West, not between Mid and West: the query sorts what it writes, but a
    // record added later goes to the end.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West", "North"}));
}

TEST_F(QbeTest, SeveralCheckedFieldsSortInFieldOrderNumbersNumerically) {
    createLoad1(data());
    // Keywords count in any case and the last line needs no line break. Key has an empty cell, so
    // it is neither shown nor used as a criterion.
    data().executeQBEString("query\nLoad1|Field 1|Field 2|Key\n|check|Check|\nendquery");
    EXPECT_EQ(data().dump(":PRIV:Answer").fields, (std::vector<std::string>{"Field 1", "Field 2"}));
    std::vector<std::string> rows;
    for (const auto& record : data().dump(":PRIV:Answer").records)
        rows.push_back(record[0] + " " + record[1]);
    // Compared as text, "100.10" would come before "12.22"; the amounts are compared as numbers
    // within each word.
    EXPECT_EQ(rows, (std::vector<std::string>{"East 12.22", "East 100.10", "East 450.00", "Mid 450.00",
                                              "West 4.00", "West 8.00", "West 17.01", "West 22.40",
                                              "West 328.50", "West 874.00"}));
    // CHECK and a value in one cell; a money criterion written as text; a quoted value.
    data().executeQBEString("QUERY\nLoad1.DB | Field 1 | Field 2 |\n | Check West | 22.4 |\nENDQUERY\n");
    // Both conditions must hold for the same record. Only 00005 is West with 22.40, which the
    // criterion 22.4 equals as a number.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"), (std::vector<std::string>{"West"}));
    data().executeQBEString("QUERY\nLoad1 | Key | Field 1 |\n | CHECK | \"Mid\" |\nENDQUERY\n");
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Key"), (std::vector<std::string>{"00010"}));
}

TEST_F(QbeTest, MalformedTextsNameTheLineAndKeepThePreviousAnswer) {
    createLoad1(data());
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    // The file's bytes are kept, not just its values, so that even a rewrite with equal records
    // would show.
    const std::string answer = fileBytes(m_private.path() / "Answer.DB");
    struct Row {
        std::string text;
        const char* mentions;
    };
    const std::array<Row, 16> rows = {{
        {"", "line 1: the query text is empty"},
        {"\n  \n", "line 1: the query text is empty"},
        {"SELECT\nLoad1 | Field 1 |\n | CHECK |\nENDQUERY\n", "line 1:"},
        {"QUERY\n\nLoad1.DB | Field 1 |\n | CHECK |\n", "line 4: ENDQUERY is missing"},
        {"QUERY\n\nLoad2.DB | Field 1 |\n | CHECK |\n\nENDQUERY\n", "line 3: there is no table Load2"},
        {"QUERY\n\n../x.DB | Field 1 |\n | CHECK |\n\nENDQUERY\n", "line 3:"},
        {"QUERY\n\nLoad1.DB | Field 9 |\n | CHECK |\n\nENDQUERY\n", "line 3: Load1 has no field \"Field 9\""},
        {"QUERY\n\nLoad1.DB | Field 1 |\n | CHECK | East |\n\nENDQUERY\n",
         "line 4: the example row has 3 cells"},
        {"QUERY\n\nLoad1.DB | Field 1 |\n | CHECKMARK |\n\nENDQUERY\n", "line 4: unknown mark \"CHECKMARK\""},
        {"QUERY\n\nLoad1.DB | Field 1 | Field 2 |\n | CHECK | <5 |\n\nENDQUERY\n", "line 4: unknown mark"},
        {"QUERY\n\nLoad1.DB | Field 1 | Field 2 |\n | | 5 |\n\nENDQUERY\n",
         "line 4: no field is marked CHECK"},
        {"QUERY\n\nLoad1.DB | Field 2 | Field 1 |\n | CHECK | East |\n | CHECK | West |\nENDQUERY\n",
         "line 5:"},
        {"QUERY\n\nLoad1.DB | Field 1 |\n | CHECK |\n\nENDQUERY\nmore\n",
         "line 7: nothing may follow ENDQUERY"},
        {"QUERY\n\nLoad1.DB | Field 1 | Field 2 |\n | CHECK | many |\n\nENDQUERY\n", "line 4:"},
        {"QUERY\n\nLoad1.DB\n | CHECK |\n\nENDQUERY\n", "line 3:"},
        {"QUERY\n\nENDQUERY\n", "line 3: the line naming the table and its fields is missing"},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            data().executeQBEString(row.text);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), "executeQBEString");
            // Searching backwards from position 0 can only match at the start, so this asks
            // whether the reason begins with the expected words.
            EXPECT_EQ(error.reason().rfind(row.mentions, 0), 0u) << error.reason();
        }
        EXPECT_EQ(fileBytes(m_private.path() / "Answer.DB"), answer);
    }
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West"}));
    std::vector<std::string> leftovers;
    // A refused query must not leave a half-made answer under some other name either.
    for (const auto& entry : std::filesystem::directory_iterator(m_private.path()))
        leftovers.push_back(entry.path().filename().string());
    EXPECT_EQ(leftovers, (std::vector<std::string>{"Answer.DB"}));
}

// Which file a path names and when it was last written: a replaced or rewritten file differs.
struct FileStamp {
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::filesystem::path& file) {
    struct stat info {};
    // A file that cannot be examined gives the all-zero stamp, so two looks at a missing file
    // compare equal.
    if (::stat(file.c_str(), &info) != 0)
        return {};
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005. A rewrite within the
    // same second thus still shows, as far as the file system records it.
    return {info.st_ino, info.st_size, std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

// Query texts garbled at random (a fixed seed and a fixed number of cases, so every run tries
// the same texts): each is answered, or refused naming a line of it with the previous answer
// left as it was, file and contents.
TEST_F(QbeTest, GarbledQueryTextsAreAnsweredOrRefusedNamingALine) {
    createLoad1(data());
    // The third text has CRLF line ends, indentation and marks combined with values. The fourth
    // queries the answer itself, so its source is the very table it would replace, and it depends
    // on what the last accepted query left there.
    const std::array<std::string, 4> starts = {
        checkQuery("Load1", "Field 1"),
        filteredQuery("Load1", "Field 2", "Field 1", "East"),
        "query\r\n Load1 | Key | Field 1 | Field 2 |\r\n | check | Check \"West\" | CHECK 450 |\r\n endquery",
        "QUERY\n:PRIV:Answer | Field 1 |\n| CHECK |\nENDQUERY\n",
    };
    // Besides the words of the language there are numbers beyond the range of a double, a lone
    // UTF-8 lead byte and a byte that UTF-8 never uses. The zero byte is built with a length,
    // since as a plain literal it would be an empty string.
    const std::array<std::string, 32> pieces = {
        "|",     "\n",       "\r\n",   " ",     "\t",        "\"",     "CHECK",   "check",
        "QUERY", "ENDQUERY", "Load1",  ".DB",   ":PRIV:",    "Answer", "Field 1", "Field 2",
        "Key",   "West",     "450",    "12.22", "<",         "..",     ",",       "@",
        "=",     "1e400",    "-1e300", "nan",   "CHECKMARK", "\xC3",   "\xFF",    std::string(1, '\0'),
    };
    std::mt19937 random(20240611); // the engine's sequence is fixed by the standard
    // The remainder is used because the standard's distributions may give different numbers on
    // different libraries. A bound of 0 would divide by zero; every call here passes at least 1.
    auto below = [&](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };
    auto garble = [&](std::string text) {
        for (std::size_t count = 1 + below(4); count > 0; --count) {
            // The position may equal the size, meaning the end of the text. Erasing, inserting and
            // resizing all accept that; replacing a byte does not and checks for it.
            const std::size_t at = below(text.size() + 1);
            switch (below(5)) {
            case 0: // drop a few bytes
                text.erase(at, 1 + below(4));
                break;
            case 1: // insert a word or a mark
                text.insert(at, pieces[below(pieces.size())]);
                break;
            case 2: // any byte in place of one
                if (at < text.size())
                    text[at] = static_cast<char>(below(256));
                break;
            case 3: { // repeat a line
                // Finds the start of the line before the position, without letting 0 - 1 wrap
                // round. For "ab\ncd" and position 2 there is no earlier break, so "ab\n" is
                // copied to the front, giving "ab\nab\ncd". A last line without a break is doubled
                // in place: position 4 gives "ab\ncdcd".
                const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
                const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
                const std::size_t end = text.find('\n', from);
                text.insert(from,
                            text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
                break;
            }
            default: // cut the text short
                text.resize(at);
                break;
            }
        }
        return text;
    };

    const auto answerFile = m_private.path() / "Answer.DB";
    // The first round needs an earlier answer to stamp, dump and compare with.
    data().executeQBEString(starts[0]);
    int answered = 0, refused = 0;
    for (int round = 0; round < 2000; ++round) {
        const std::string text = garble(starts[below(starts.size())]);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << testing::PrintToString(text));
        // Stamp and contents are taken anew in every round, since any accepted text may have
        // replaced the answer.
        const FileStamp before = stampOf(answerFile);
        const DataServices::Dump previous = data().dump(":PRIV:Answer");
        try {
            data().executeQBEString(text);
            ++answered;
            EXPECT_FALSE(data().dump(":PRIV:Answer").fields.empty());
        } catch (const HostError& error) {
            ++refused;
            EXPECT_EQ(error.operation(), "executeQBEString");
            const std::string& reason = error.reason();
            const std::size_t lines =
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
            std::size_t line = 0, digits = 0;
            if (reason.rfind("line ", 0) == 0)
                for (digits = 0; 5 + digits < reason.size() &&
                                 std::isdigit(static_cast<unsigned char>(reason[5 + digits]));
                     ++digits)
                    line = line * 10 + static_cast<std::size_t>(reason[5 + digits] - '0');
            // The test for digits comes first because comparing at position 5 of a shorter reason
            // would throw.
            EXPECT_TRUE(digits > 0 && line >= 1 && line <= lines && reason.compare(5 + digits, 2, ": ") == 0)
                << reason;
            // A reason may quote pieces of the garbled text, and must still be valid text when
            // those held broken bytes.
            EXPECT_TRUE(isValidText(reason)) << reason;
            EXPECT_EQ(stampOf(answerFile), before) << "the answer file was replaced or written";
            const DataServices::Dump after = data().dump(":PRIV:Answer");
            EXPECT_EQ(after.fields, previous.fields);
            EXPECT_EQ(after.records, previous.records);
        }
    }
    // The garbling reaches both ends: texts still read, and texts refused.
    EXPECT_GT(answered, 20);
    // Without these lower bounds the test could pass with one of the two branches hardly ever run.
    EXPECT_GT(refused, 1000);
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u) << "the queried table is as it was";
}

TEST_F(QbeTest, EachQueryReplacesTheAnswer) {
    createLoad1(data());
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    data().executeQBEString(filteredQuery("Load1", "Field 2", "Field 1", "East"));
    // The second answer holds only Field 2. Were answers merged, Field 1 would still be readable
    // here.
    expectHostError([&] { data().fieldValues(":PRIV:Answer", "Field 1"); }, "Field 1");
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1").size(), 3u);
}

} // namespace
} // namespace ddl::test
