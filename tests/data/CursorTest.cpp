/*
 * Exercises the table cursor on tables that each test creates for itself, mostly the ten seed
 * records of Load1. Reading follows the current index and an optional filter on that index's
 * field. Writing goes through edit, insertRecord, assignments and endEdit, and records reach the
 * table only at endEdit. A refused value or key drops the whole batch, so the tests count the
 * stored records after each failure. The refusals are HostErrors, checked by a word they must
 * mention.
 */
#include "tests/data/DataFixture.h"

namespace ddl::test {
namespace {

using CursorTest = DataTest;

TEST_F(CursorTest, KeyOrderGivesTheSeedRecordsWithRecordNumbers) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    std::vector<std::string> rows;
    tc.scan([&] {
        rows.push_back(String(tc.RecNo()) + ": " + String(tc["Field 1"]) + ", " + String(tc["Field 2"]));
    });
    const std::vector<std::string> expected = {
        "1: West, 874.00", "2: West, 328.50", "3: West, 17.01", "4: West, 4.00",   "5: West, 22.40",
        "6: West, 8.00",   "7: East, 100.10", "8: East, 12.22", "9: East, 450.00", "10: Mid, 450.00"};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(String(tc.field("Key")), "00010") << "a scan leaves the cursor on the last record";
}

TEST_F(CursorTest, SecondaryIndexesOrderByTheHostComparisonWithEqualValuesInKeyOrder) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1.DB");
    tc.switchIndex("Field_1_Index");
    EXPECT_EQ(
        scanned(tc, {"Field 1", "Key"}),
        (std::vector<std::string>{"East,00007", "East,00008", "East,00009", "Mid,00010", "West,00001",
                                  "West,00002", "West,00003", "West,00004", "West,00005", "West,00006"}));
    // The index name is found without regard to case. The amounts sort as numbers: as text, 100.10
    // would come before 4.00.
    tc.switchIndex("field_2_index");
    EXPECT_EQ(scanned(tc, {"Field 2"}),
              (std::vector<std::string>{"4.00", "8.00", "12.22", "17.01", "22.40", "100.10", "328.50",
                                        "450.00", "450.00", "874.00"}));
    expectHostError([&] { tc.switchIndex("No_Such_Index"); }, "No_Such_Index");
}

TEST_F(CursorTest, FilterKeepsTheRangeOfTheCurrentIndexFieldBothEndsIncluded) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_2_Index");
    tc.setFilter(5.00, 150.00);
    EXPECT_EQ(scanned(tc, {"Field 2"}),
              (std::vector<std::string>{"8.00", "12.22", "17.01", "22.40", "100.10"}));
    // The bounds may be of different types, here a whole number and an amount. 8.00 and 22.40
    // equal the bounds and are kept.
    tc.setFilter(std::int64_t{8}, Money::fromDouble(22.40));
    EXPECT_EQ(scanned(tc, {"Field 2"}), (std::vector<std::string>{"8.00", "12.22", "17.01", "22.40"}));
    tc.switchIndex("Field_1_Index");
    tc.setFilter("east", "MID");
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"00007", "00008", "00009", "00010"}));
    // As text, both bounds begin with a digit, and no stored word sorts between them.
    tc.setFilter(500.0, 600.0);
    EXPECT_TRUE(scanned(tc, {"Key"}).empty()) << "numbers compare with a text field as text";
}

TEST_F(CursorTest, AssignmentConvertsToTheFieldTypeOrRefuses) {
    data().createTable("Types", {{"Key", "A3"}, {"Short", "S"}, {"Long", "I"}, {"Real", "N"}, {"Cash", "$"}},
                       "Key");
    TCursor tc(data());
    tc.open("Types");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "k1";
    // The limits themselves are accepted: -32768 is the lowest SmallInt, and 2147483647 fits
    // LongInt even when given as a double, because it is whole. 1250 hundredths become 12.5 in a
    // number field, and 12.345 is rounded to 12.35 as money.
    tc["Short"] = std::int64_t{-32768};
    tc["Long"] = 2147483647.0;
    tc["Real"] = Money::fromHundredths(1250);
    tc["Cash"] = "12.345";
    tc.endEdit();
    EXPECT_EQ(scanned(tc, {"Short", "Long", "Real", "Cash"}),
              (std::vector<std::string>{"-32768,2147483647,12.5,12.35"}));

    struct Row {
        const char* field;
        Value value;
        const char* mentions;
    };
    // The two range rows lie one step beyond the limits stored above: 32768, and 2147483648 from
    // the shift by 31.
    const std::array rows = {
        Row{"Short", std::int64_t{32768}, "SmallInt"},
        Row{"Short", 1.5, "whole"},
        Row{"Long", std::int64_t{1} << 31, "LongInt"},
        Row{"Cash", "twelve", "not a number"},
        Row{"Key", "abcd", "at most 3"},
        Row{"Nope", std::int64_t{1}, "Nope"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        tc.edit();
        tc.insertRecord();
        // A valid key comes first, so the refusal can only be due to the row's own field.
        tc["Key"] = "k2";
        expectHostError([&] { tc.setField(row.field, row.value); }, row.mentions);
        tc.endEdit(); // the failed edit ended; nothing of it is stored
    }
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"k1"}));
}

TEST_F(CursorTest, TooLongValueNamesFieldAndLengthAndStoresNothingOfTheBatch) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00011";
    tc["Field 1"] = "North";
    tc.insertRecord();
    tc["Key"] = "00012";
    // Caught by hand because three parts of one error are checked: the field, the limit of 5 and
    // the actual length of 9.
    try {
        tc["Field 1"] = "Northwest";
        ADD_FAILURE() << "a nine-character value went into an A5 field";
    } catch (const HostError& error) {
        EXPECT_NE(error.reason().find("Field 1"), std::string::npos) << error.what();
        EXPECT_NE(error.reason().find("5"), std::string::npos) << error.what();
        EXPECT_NE(error.reason().find("9"), std::string::npos) << error.what();
    }
    // Record 00011 was complete, yet it is gone with the batch.
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    // The failure also ended the record being built, so a further assignment has nothing to go
    // into.
    expectHostError([&] { tc["Field 1"] = "x"; }, "insertRecord");
    // Characters count, not bytes: five accented letters fit an A5 field.
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00013";
    tc["Field 1"] = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    tc.endEdit();
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 11u);
}

TEST_F(CursorTest, RepeatedKeyIsRefusedAndTheStoredRecordKept) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00011";
    tc["Field 1"] = "North";
    tc.insertRecord();
    tc["Key"] = "00001";
    tc["Field 1"] = "Other";
    tc["Field 2"] = std::int64_t{1};
    // A repeated key is noticed only at endEdit, not when it is assigned.
    expectHostError([&] { tc.endEdit(); }, "00001");
    const auto keys = data().fieldValues("Load1", "Key");
    EXPECT_EQ(keys.size(), 10u) << "neither record of the failed edit is stored";
    // The first record keeps its 874.00 and was not overwritten by the 1 given with the repeated
    // key.
    EXPECT_EQ(data().fieldValues("Load1", "Field 2").front(), "874.00");
    // Keys compare like every text of the host: without regard to case.
    data().createTable("Words", {{"Word", "A10"}}, "Word");
    TCursor words(data());
    words.open("Words");
    words.edit();
    words.insertRecord();
    words["Word"] = "carrot";
    words.insertRecord();
    words["Word"] = "Carrot";
    expectHostError([&] { words.endEdit(); }, "Carrot");
}

TEST_F(CursorTest, EditingOutsideItsOrderIsAClearError) {
    createLoad1(data());
    TCursor tc(data());
    expectHostError([&] { tc.scan([] {}); }, "not open");
    tc.open("Load1");
    expectHostError([&] { tc.insertRecord(); }, "edit");
    expectHostError([&] { tc["Key"] = "00020"; }, "edit");
    tc.edit();
    tc.insertRecord();
    tc["Field 1"] = "NoKey";
    // A record without a key is accepted while it is being built and refused when the batch is
    // stored.
    expectHostError([&] { tc.endEdit(); }, "key");
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
}

TEST_F(CursorTest, FieldReadOutsideAScanIsTheCurrentRecord) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    EXPECT_EQ(tc.RecNo(), 1);
    EXPECT_EQ(String(tc.field("field 1")), "West") << "field names compare without case";
    // Switching the index moves the cursor to the first record of the new order, here the smallest
    // amount.
    tc.switchIndex("Field_2_Index");
    EXPECT_EQ(String(tc.field("Field 2")), "4.00");
    expectHostError([&] { tc.field("Field 9"); }, "Field 9");
}

} // namespace
} // namespace ddl::test
