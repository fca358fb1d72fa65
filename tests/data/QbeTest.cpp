/*
 * Runs query texts through executeQBEString against the ten-record Load1 table and reads the
 * result back from :PRIV:Answer. A query line names the table and its fields, and the row under it
 * marks the fields to show and gives values to match. Two helpers build the usual texts, while the
 * odd and malformed ones are written out in the tests. Each test creates Load1 first, because a
 * query on a table that does not exist is refused. The answer table is shared state: an accepted
 * query replaces it and a refused one leaves it byte for byte.
 */
#include "tests/data/DataFixture.h"

#include <array>

namespace ddl::test {
namespace {

using QbeTest = DataTest;

// The two texts the form builds, piece by piece as its methods do.
std::string checkQuery(const std::string& table, const std::string& field) {
    // The example row starts with an empty cell under the table name, so CHECK falls under the
    // field.
    return "QUERY\n\n" + table + ".DB | " + field + " |\n | CHECK |\n\nENDQUERY\n";
}
// The first field is marked and shown; the second only restricts, its cell holding the bare value
// to match.
std::string filteredQuery(const std::string& table, const std::string& data, const std::string& criterion,
                          const std::string& value) {
    // With Load1, Field 2, Field 1 and East the row reads "| Check |East|": Field 2 is answered
    // for the records whose Field 1 is East.
    return "QUERY\n\n" + table + ".DB | " + data + "|" + criterion + "|\n| Check |" + value +
           "|\n\nENDQUERY\n";
}

TEST_F(QbeTest, CheckQueryAnswersDistinctSortedValuesInThePrivateDirectory) {
    createLoad1(data());
    const std::string text = checkQuery("Load1", "Field 1");
    // The length pins the helper's exact blanks and line ends: 7 for QUERY and its blank line, 5
    // for Load1, 6 for ".DB | ", 7 for the field and 24 for the rest make 49.
    ASSERT_EQ(text.size(), 49u);
    data().executeQBEString(text);
    // Load1 holds six West, three East and one Mid, so ten records come down to three values,
    // sorted and not in key order.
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
    // Key order would give 100.10 first, and text order would put "100.10" before "12.22"; the
    // amounts are sorted as numbers.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 2"),
              (std::vector<std::string>{"12.22", "100.10", "450.00"}));
    EXPECT_EQ(data().dump(":PRIV:Answer").fields, (std::vector<std::string>{"Field 2"}));
    // A criterion nothing matches is not an error: the answer still has its field, just no
    // records.
    data().executeQBEString(filteredQuery("Load1", "Field 2", "Field 1", "North"));
    EXPECT_TRUE(data().fieldValues(":PRIV:Answer", "Field 2").empty());
}

// The added record repeats a region in another case and an amount already held by an East record,
// so it tests distinctness and matching at once.
TEST_F(QbeTest, DuplicatesAndCriteriaGoByTheHostComparison) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00011";
    tc["Field 1"] = "east";
    tc["Field 2"] = 12.22;
    tc.endEdit();
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    // "east" and "East" count as one value, so the fourth spelling adds no fourth row.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1").size(), 3u);
    // The criterion matches both spellings in spite of its case and the blanks around it. Four
    // records qualify, two of them with 12.22, which leaves three amounts.
    data().executeQBEString(filteredQuery("Load1", "Field 2", "Field 1", "  EAST "));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 2"),
              (std::vector<std::string>{"12.22", "100.10", "450.00"}));
}

TEST_F(QbeTest, SeveralCheckedFieldsSortInFieldOrderNumbersNumerically) {
    createLoad1(data());
    // Lower-case keywords, no extension, no blank lines and no final line end are all accepted.
    // The Key cell is empty, so Key neither filters nor appears in the answer.
    data().executeQBEString("query\nLoad1|Field 1|Field 2|Key\n|check|Check|\nendquery");
    EXPECT_EQ(data().dump(":PRIV:Answer").fields, (std::vector<std::string>{"Field 1", "Field 2"}));
    std::vector<std::string> rows;
    for (const auto& record : data().dump(":PRIV:Answer").records)
        rows.push_back(record[0] + " " + record[1]);
    // Rows are ordered by Field 1 first and by Field 2 within it, so West 17.01 comes before West
    // 328.50.
    EXPECT_EQ(rows, (std::vector<std::string>{"East 12.22", "East 100.10", "East 450.00", "Mid 450.00",
                                              "West 4.00", "West 8.00", "West 17.01", "West 22.40",
                                              "West 328.50", "West 874.00"}));
    // CHECK and a value in one cell; a money criterion written as text; a quoted value.
    data().executeQBEString("QUERY\nLoad1.DB | Field 1 | Field 2 |\n | Check West | 22.4 |\nENDQUERY\n");
    // 22.4 finds the stored 22.40, so the money criterion is compared by value and not by its
    // spelling.
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"), (std::vector<std::string>{"West"}));
    data().executeQBEString("QUERY\nLoad1 | Key | Field 1 |\n | CHECK | \"Mid\" |\nENDQUERY\n");
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Key"), (std::vector<std::string>{"00010"}));
}

TEST_F(QbeTest, MalformedTextsNameTheLineAndKeepThePreviousAnswer) {
    createLoad1(data());
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    // Taken once after a good query, as the state each refused text below must leave behind.
    const std::string answer = fileBytes(m_private.path() / "Answer.DB");
    struct Row {
        std::string text;
        const char* mentions;
    };
    // Lines count from 1 and blank ones count too, so after "QUERY" and an empty line the table
    // line is 3 and the example row 4. Cells include the one under the table name: " | CHECK |
    // East |" has 3.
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
            // Reached only when nothing was thrown; it records the failure and the loop goes on to
            // the next text.
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), "executeQBEString");
            EXPECT_EQ(error.reason().rfind(row.mentions, 0), 0u) << error.reason();
        }
        EXPECT_EQ(fileBytes(m_private.path() / "Answer.DB"), answer);
    }
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West"}));
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(m_private.path()))
        leftovers.push_back(entry.path().filename().string());
    // No half-built answer or journal may stay beside the old table after sixteen refusals.
    EXPECT_EQ(leftovers, (std::vector<std::string>{"Answer.DB"}));
}

TEST_F(QbeTest, EachQueryReplacesTheAnswer) {
    createLoad1(data());
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    data().executeQBEString(filteredQuery("Load1", "Field 2", "Field 1", "East"));
    // The second answer has Field 2 alone, so asking for Field 1 fails; nothing of the first
    // answer is merged in.
    expectHostError([&] { data().fieldValues(":PRIV:Answer", "Field 1"); }, "Field 1");
    data().executeQBEString(checkQuery("Load1", "Field 1"));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1").size(), 3u);
}

} // namespace
} // namespace ddl::test
