#include "tests/host/data/DataFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>

namespace ddl::test {
namespace {

using CursorTest = DataTest;

// With no index chosen the scan runs in key order, so the record number printed before each row
// matches the row's key: key 00007 is record 7. The other tests lean on these ten rows.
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
    // The field is read after the scan has returned, so this pins where the cursor rests: on
    // record 10, not back at the first and not past the end.
    EXPECT_EQ(String(tc.field("Key")), "00010") << "a scan leaves the cursor on the last record";
}

TEST_F(CursorTest, SecondaryIndexesOrderByTheHostComparisonWithEqualValuesInKeyOrder) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1.DB");
    tc.switchIndex("Field_1_Index");
    // The three East rows and the six West rows tie on the index's field, and the key decides
    // among them. Without that second order, record numbers and ranges within equal values would
    // not be repeatable.
    EXPECT_EQ(
        scanned(tc, {"Field 1", "Key"}),
        (std::vector<std::string>{"East,00007", "East,00008", "East,00009", "Mid,00010", "West,00001",
                                  "West,00002", "West,00003", "West,00004", "West,00005", "West,00006"}));
    // The index was created as Field_2_Index, so finding it here shows that index names ignore
    // case. The amounts must come in numeric order: as text, 100.10 would come before 4.00.
    tc.switchIndex("field_2_index");
    EXPECT_EQ(scanned(tc, {"Field 2"}),
              (std::vector<std::string>{"4.00", "8.00", "12.22", "17.01", "22.40", "100.10", "328.50",
                                        "450.00", "450.00", "874.00"}));
    expectHostError([&] { tc.switchIndex("No_Such_Index"); }, "No_Such_Index");
}

// A scan in an index's order reads the field and the key from the index alone; any other field
// is fetched from the record the scan is on, also under a filter and after a read of the index's
// own field.
TEST_F(CursorTest, AnIndexScanReadsFieldsOutsideTheIndexFromTheRecordItIsOn) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_2_Index");
    tc.setFilter(300.0, 500.0);
    // Field 1 is asked for twice, before and after the key. The index holds Field 2 and the key
    // but not Field 1, so the second read shows that going back to the index's values does not
    // lose or shift the record fetched for the first.
    EXPECT_EQ(scanned(tc, {"Field 2", "Field 1", "Key", "Field 1"}),
              (std::vector<std::string>{"328.50,West,00002,West", "450.00,East,00009,East",
                                        "450.00,Mid,00010,Mid"}));
    tc.switchIndex("Field_1_Index");
    tc.setFilter("mid", "west");
    const auto rows = scanned(tc, {"Field 2"});
    // The range mid to west takes in record 00010 first and then 00001 to 00006 in key order,
    // which gives 450.00 ahead of 874.00. Field 2 is not in this index, so each amount has to come
    // from the record itself.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"450.00", "874.00", "328.50", "17.01", "4.00", "22.40", "8.00"}));

    // Records without a value in the index's field come first, and every record once.
    data().createTable("T", {{"Key", "A5"}, {"Name", "A5"}}, "Key");
    data().createIndex("T", "Name", "Name_Index");
    TCursor writer(data());
    writer.open("T");
    writer.edit();
    for (const std::string key : {"1", "2", "3", "4", "5"}) {
        writer.insertRecord();
        writer["Key"] = key;
        // Keys 2 and 4 get names in the reverse of their key order, and 1, 3 and 5 get none. The
        // name order is therefore 1, 3, 5, 4, 2, which neither key order nor the order of
        // insertion would give.
        if (key == "2" || key == "4")
            writer["Name"] = key == "2" ? "b" : "a";
    }
    writer.endEdit();
    writer.switchIndex("Name_Index");
    EXPECT_EQ(scanned(writer, {"Key", "Name"}), (std::vector<std::string>{"1,", "3,", "5,", "4,a", "2,b"}));
}

TEST_F(CursorTest, FilterKeepsTheRangeOfTheCurrentIndexFieldBothEndsIncluded) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_2_Index");
    // No amount equals 5.00 or 150.00, so this range shows that the ends need not exist as values:
    // it starts at 8.00 and stops at 100.10.
    tc.setFilter(5.00, 150.00);
    EXPECT_EQ(scanned(tc, {"Field 2"}),
              (std::vector<std::string>{"8.00", "12.22", "17.01", "22.40", "100.10"}));
    // Both ends are stored amounts and both must be visited. They are also given as different
    // types, a whole number and a money value, and have to compare with the money field as
    // amounts.
    tc.setFilter(std::int64_t{8}, Money::fromDouble(22.40));
    EXPECT_EQ(scanned(tc, {"Field 2"}), (std::vector<std::string>{"8.00", "12.22", "17.01", "22.40"}));
    tc.switchIndex("Field_1_Index");
    tc.setFilter("east", "MID");
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"00007", "00008", "00009", "00010"}));
    // As text both ends begin with a digit, and East, Mid and West do not lie between them. The
    // scan must visit nothing and raise no error.
    tc.setFilter(500.0, 600.0);
    EXPECT_TRUE(scanned(tc, {"Key"}).empty()) << "numbers compare with a text field as text";
}

TEST_F(CursorTest, AssignmentConvertsToTheFieldTypeOrRefuses) {
    // One field of each type the test needs. Each value assigned to the record below has a
    // different type from its field, except the key and the whole number, so the conversion is
    // what is tested.
    data().createTable("Types", {{"Key", "A3"}, {"Short", "S"}, {"Long", "I"}, {"Real", "N"}, {"Cash", "$"}},
                       "Key");
    TCursor tc(data());
    tc.open("Types");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "k1";
    tc["Short"] = std::int64_t{-32768};
    tc["Long"] = 2147483647.0;
    tc["Real"] = Money::fromHundredths(1250);
    tc["Cash"] = "12.345";
    tc.endEdit();
    // 12.345 becomes 12.35 because money keeps two decimals and a half rounds away from zero. The
    // number field keeps 12.5 without a trailing zero, although it was given a money value of
    // 12.50.
    EXPECT_EQ(scanned(tc, {"Short", "Long", "Real", "Cash"}),
              (std::vector<std::string>{"-32768,2147483647,12.5,12.35"}));

    struct Row {
        const char* field;
        Value value;
        const char* mentions;
    };
    // Each row breaks one rule: 32768 is one above the 16-bit range, 1.5 has a fraction, 1 shifted
    // left by 31 is 2147483648 and so one above the 32-bit range, abcd has four characters for an
    // A3 field, and Nope is no field of the table.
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
        tc["Key"] = "k2";
        // The refusal has to come from the assignment itself, before endEdit. It also ends the
        // edit, which is why each turn of the loop starts again with edit and insertRecord.
        expectHostError([&] { tc.setField(row.field, row.value); }, row.mentions);
        tc.endEdit(); // the failed edit ended; nothing of it is stored
    }
    // Key k2 was assigned in each failed edit. Its absence shows that a refused field takes the
    // rest of its record with it.
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"k1"}));
}

// Values at the edges of each type: the last that fits is stored exactly; the first beyond
// is refused under "field assignment", naming the field, and nothing of the edit is stored.
// NaN once went into a number field as a blank, infinity as a number no text reads back, a
// money amount too large failed without naming its field, and bytes that are not UTF-8 went
// into text fields.
TEST_F(CursorTest, ValuesAtTypeLimitsAreStoredExactlyOrRefusedNamingTheField) {
    data().createTable(
        "Limits",
        {{"Key", "A3"}, {"Text", "A255"}, {"Short", "S"}, {"Long", "I"}, {"Real", "N"}, {"Cash", "$"}},
        "Key");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Fits {
        const char* field;
        Value value;
        std::string stored;
    };
    std::string accents;
    for (int i = 0; i < 255; ++i)
        accents += "\xC3\xA9";
    const std::array fits = {
        Fits{"Text", std::string(255, 'x'), std::string(255, 'x')},
        Fits{"Text", accents, accents},
        Fits{"Short", std::int64_t{32767}, "32767"},
        Fits{"Short", -32768.0, "-32768"},
        Fits{"Long", std::int64_t{-2147483648LL}, "-2147483648"},
        Fits{"Long", "  2147483647 ", "2147483647"},
        Fits{"Real", 1.7976931348623157e308, "1.7976931348623157e+308"},
        Fits{"Real", -0.0, "0"},
        Fits{"Cash", 92233720368547744.0, "92233720368547744.00"},
        Fits{"Cash", std::int64_t{92233720368547757}, "92233720368547757.00"},
        Fits{"Cash", -0.005, "-0.01"},
        Fits{"Cash", 0.004999, "0.00"},
        // Typed as text, money is read digit by digit, never through a double.
        Fits{"Cash", "12345678901234567.89", "12345678901234567.89"},
        Fits{"Cash", "90071992547409.93", "90071992547409.93"},
        Fits{"Cash", "0.0049999999999999999", "0.00"},
        Fits{"Cash", "92233720368547757", "92233720368547757.00"},
        Fits{"Cash", "92233720368547758.07", "92233720368547758.07"},
        Fits{"Cash", "-92233720368547758.07", "-92233720368547758.07"},
        Fits{"Cash", " +0.125 ", "0.13"},
        Fits{"Cash", "-0.005", "-0.01"},
        Fits{"Cash", "-0.0049", "0.00"},
        Fits{"Cash", "1.5e3", "1500.00"},
        Fits{"Cash", "125E-3", "0.13"},
        Fits{"Cash", ".5", "0.50"},
        Fits{"Cash", "000000000000000000000012.50", "12.50"},
    };
    TCursor tc(data());
    tc.open("Limits");
    for (std::size_t i = 0; i < fits.size(); ++i) {
        tc.edit();
        tc.insertRecord();
        tc["Key"] = std::string(1, static_cast<char>('a' + i));
        tc[fits[i].field] = fits[i].value;
        tc.endEdit();
    }
    const DataServices::Dump stored = data().dump("Limits");
    ASSERT_EQ(stored.records.size(), fits.size());
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const auto column = std::find(stored.fields.begin(), stored.fields.end(), fits[i].field);
        EXPECT_EQ(stored.records[i][static_cast<std::size_t>(column - stored.fields.begin())], fits[i].stored)
            << fits[i].field << " row " << i;
    }

    struct Refused {
        const char* field;
        Value value;
        const char* mentions;
    };
    const std::array refused = {
        Refused{"Text", std::string(256, 'x'), "at most 255"},
        Refused{"Text", std::string("caf\xC3"), "not valid UTF-8"},
        Refused{"Key", std::string("\xFF"), "not valid UTF-8"},
        // As no key types one into a field, and as a paste leaves them out.
        Refused{"Text", "West\tEast", "without control characters: \"West\\x09East\" has one"},
        Refused{"Key", "k\n", "without control characters"},
        Refused{"Text", "a\x7F", "without control characters"},
        Refused{"Short", std::int64_t{32768}, "-32768..32767"},
        Refused{"Short", -32769.0, "-32768..32767"},
        Refused{"Short", nan, "whole"},
        Refused{"Long", std::int64_t{2147483648LL}, "-2147483648..2147483647"},
        Refused{"Long", std::numeric_limits<std::int64_t>::min(), "-2147483648..2147483647"},
        Refused{"Long", 1e19, "whole"},
        Refused{"Real", nan, "not a number"},
        Refused{"Real", infinity, "not a number"},
        Refused{"Real", -infinity, "not a number"},
        Refused{"Real", "1e400", "not a number"},
        Refused{"Cash", 92233720368547760.0, "too large"},
        Refused{"Cash", 1e300, "too large"},
        Refused{"Cash", "-1e300", "too large"},
        Refused{"Cash", std::numeric_limits<std::int64_t>::max(), "too large"},
        Refused{"Cash", nan, "not a money amount"},
        Refused{"Cash", infinity, "not a money amount"},
        // Said as typed: once "92233720368547760 is too large", and "+-5" stored as -5.00.
        Refused{"Cash", "92233720368547758.08", "92233720368547758.08 is too large"},
        Refused{"Cash", "92233720368547759", "92233720368547759 is too large"},
        Refused{"Cash", "1e19", "1e19 is too large"},
        Refused{"Cash", "+-5", "\"+-5\" is not a number"},
        Refused{"Cash", "--5", "\"--5\" is not a number"},
        Refused{"Cash", "5-", "\"5-\" is not a number"},
        Refused{"Cash", "1e", "\"1e\" is not a number"},
        Refused{"Cash", ".", "\".\" is not a number"},
        Refused{"Cash", "1 000", "\"1 000\" is not a number"},
        Refused{"Cash", "inf", "\"inf\" is not a number"},
        Refused{"Short", "+-5", "\"+-5\" is not a number"},
        Refused{"Real", "+-5", "\"+-5\" is not a number"},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(testing::Message() << row.field << " " << String(row.value).substr(0, 20));
        tc.edit();
        tc.insertRecord();
        tc["Key"] = "z";
        try {
            tc[row.field] = row.value;
            ADD_FAILURE() << "stored";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), "field assignment");
            // Appended: a literal before a temporary string draws a false -Wrestrict from g++ 12.
            EXPECT_NE(error.reason().find(std::string("\"").append(row.field).append("\"")),
                      std::string::npos)
                << error.what();
            EXPECT_NE(error.reason().find(row.mentions), std::string::npos) << error.what();
            EXPECT_TRUE(isValidText(error.what())) << "the message is valid text";
        }
        tc.endEdit();
        EXPECT_EQ(data().dump("Limits").records, stored.records);
    }
}

// Two programs editing one table at once: each edit waits for the other's lock, and every
// record of both is stored.
TEST_F(CursorTest, TwoProcessesWritingAtOnceLoseNothing) {
    createLoad1(data());
    // Each writer stores 20 times 10, or 200, records. Many short edits make the two contend for
    // the lock again and again, where one long edit each would meet only once.
    constexpr int edits = 20, recordsPerEdit = 10;
    int go[2];
    // The pipe is the starting gun. Both children block on reading one byte, so neither gets ahead
    // while the other is still being forked.
    ASSERT_EQ(::pipe(go), 0);
    std::array<pid_t, 2> children{};
    for (std::size_t writer = 0; writer < children.size(); ++writer) {
        children[writer] = ::fork();
        ASSERT_GE(children[writer], 0);
        if (children[writer] == 0) {
            ::close(go[1]);
            char start;
            // The child closes its own write end first. If the parent goes away without writing,
            // the read then reports end of file, and the child leaves with code 3 and does not
            // wait for ever.
            if (::read(go[0], &start, 1) != 1)
                ::_exit(3);
            // The work sits in a function of its own because _exit runs no destructors: the
            // cursor, the services and the private directory are released when the function
            // returns. Catching everything keeps an error in the child from unwinding into the
            // test runner it was forked from.
            const bool stored = [&] {
                try {
                    TempDir priv;
                    // The child opens its own services on the shared working directory with a
                    // private directory of its own, as a separate program would. It does not use
                    // the services object inherited from the parent.
                    DataServices services(m_working.path(), priv.path());
                    TCursor tc(services);
                    tc.open("Load1");
                    for (int edit = 0; edit < edits; ++edit) {
                        tc.edit();
                        for (int record = 0; record < recordsPerEdit; ++record) {
                            char key[8];
                            // Writer 0 makes a0000 to a0199 and writer 1 makes b0000 to b0199:
                            // edit 3, record 7 of the first is a0037. The keys fill the A5 field
                            // and never clash between writers, so a missing record can't be put
                            // down to a repeated key.
                            std::snprintf(key, sizeof key, "%c%04d", static_cast<char>('a' + writer),
                                          edit * recordsPerEdit + record);
                            tc.insertRecord();
                            tc["Key"] = std::string(key);
                            tc["Field 1"] = "Both";
                            tc["Field 2"] = edit + 0.5;
                        }
                        tc.endEdit();
                    }
                    return true;
                } catch (...) {
                    return false;
                }
            }();
            ::_exit(stored ? 0 : 1);
        }
    }
    ::close(go[0]);
    // Two bytes, one for each child, released in a single write.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    // New services make the counts below come from the files the children wrote and not from
    // anything this process held before the fork.
    restart();
    // The 10 seed records and 2 times 200 new ones make 410.
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u + 2 * edits * recordsPerEdit);
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_1_Index");
    // The two ends differ only in case and so compare equal, which selects the 400 new records.
    // Reaching them through the index shows that neither writer overwrote the other's index
    // entries.
    tc.setFilter("both", "BOTH");
    EXPECT_EQ(scanned(tc, {"Key"}).size(), 2u * edits * recordsPerEdit) << "the index kept up";
}

// The first record of the batch, 00011, is complete and valid. It must still vanish when the
// second one fails, because a batch is stored as a whole or not at all.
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
    try {
        tc["Field 1"] = "Northwest";
        ADD_FAILURE() << "a nine-character value went into an A5 field";
    } catch (const HostError& error) {
        EXPECT_NE(error.reason().find("Field 1"), std::string::npos) << error.what();
        EXPECT_NE(error.reason().find("5"), std::string::npos) << error.what();
        EXPECT_NE(error.reason().find("9"), std::string::npos) << error.what();
    }
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    // The refusal above ended the edit along with its record, so a further assignment has nothing
    // to go into. The error must say which step is missing.
    expectHostError([&] { tc["Field 1"] = "x"; }, "insertRecord");
    // Characters count, not bytes: five accented letters fit an A5 field.
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00013";
    // Five letters in ten bytes, which also shows that the cursor takes a new edit after a failed
    // one.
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
    // Assigning a key that is already stored raises nothing; the clash is found when the batch is
    // stored. Until endEdit returns, no record of the edit can be taken as accepted.
    expectHostError([&] { tc.endEdit(); }, "00001");
    const auto keys = data().fieldValues("Load1", "Key");
    EXPECT_EQ(keys.size(), 10u) << "neither record of the failed edit is stored";
    // The refused record carried the amount 1 under key 00001. The old 874.00 shows that a
    // repeated key does not replace the stored record.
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
    // Here both records are new, so the clash is within the batch and not with the table. The
    // error has to give the second spelling, since the search for it in the message heeds case.
    expectHostError([&] { words.endEdit(); }, "Carrot");
}

// Walks through the calls in their required order and leaves out one step at a time: open before
// scan, edit before insertRecord or an assignment, and a key value before endEdit.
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
    expectHostError([&] { tc.endEdit(); }, "key");
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
}

TEST_F(CursorTest, FieldReadOutsideAScanIsTheCurrentRecord) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    EXPECT_EQ(tc.RecNo(), 1);
    EXPECT_EQ(String(tc.field("field 1")), "West") << "field names compare without case";
    // Switching the index puts the cursor on the first record of the new order, here the smallest
    // amount, without a scan or a locate.
    tc.switchIndex("Field_2_Index");
    EXPECT_EQ(String(tc.field("Field 2")), "4.00");
    expectHostError([&] { tc.field("Field 9"); }, "Field 9");
}

// Records numbered in the cursor's order read back as the cursor's own scan visits them, for
// any range, in any order of reading: forward, back, far jumps, the last record, past the end.
// A view of a large table reads this way; a slip in counting from an earlier read would show
// the wrong records there. Records without a value in an index's field come first and are
// counted like the rest, and so is a record found by locate.
TEST_F(CursorTest, RangesOfRecordNumbersReadWhatAScanVisitsInEveryOrderAndFilter) {
    data().createTable("Big", {{"Key", "A5"}, {"Region", "A5"}, {"Amount", "$"}}, "Key");
    data().createIndex("Big", "Region", "Region_Index");
    data().createIndex("Big", "Amount", "Amount_Index");
    constexpr int records = 1500;
    {
        TCursor writer(data());
        writer.open("Big");
        writer.edit();
        const std::array<const char*, 4> regions{"West", "east", "Mid", "WEST"};
        // The 15 multiples of 97 up to 1455 get no region. West and WEST compare equal, so their
        // records mix by key. Amounts run from 0.00 to 4.99 and each occurs three times, so an
        // order by amount has ties throughout.
        for (int n = 1; n <= records; ++n) {
            char key[8];
            std::snprintf(key, sizeof key, "%05d", n);
            writer.insertRecord();
            writer["Key"] = std::string(key);
            if (n % 97 != 0) // a few without a region
                writer["Region"] = regions[static_cast<std::size_t>(n * 7 % 4)];
            writer["Amount"] = Money::fromHundredths(n * 37 % 500); // many equal amounts
        }
        writer.endEdit();
    }
    struct Order {
        const char* index;
        std::optional<std::pair<Value, Value>> filter;
    };
    const std::array orders{
        Order{"", std::nullopt},
        Order{"Region_Index", std::nullopt},
        Order{"Amount_Index", std::nullopt},
        Order{"Region_Index", std::pair<Value, Value>{"east", "mid"}},
        Order{"", std::pair<Value, Value>{"00100", "00900"}},
    };
    // Ranges as a view asks for them: (first, count), one after the other. In the region's order
    // the first 15 records have no region; 15 is read just after 16.
    const std::array<std::pair<std::int64_t, std::int64_t>, 16> reads{{{1, 50},
                                                                       {51, 50},
                                                                       {700, 64},
                                                                       {764, 64},
                                                                       {650, 64},
                                                                       {1490, 64},
                                                                       {1, 1},
                                                                       {1200, 30},
                                                                       {1150, 30},
                                                                       {15, 3},
                                                                       {1500, 1},
                                                                       {1501, 5},
                                                                       {1230, 2},
                                                                       {16, 10},
                                                                       {15, 2},
                                                                       {400, 700}}};
    // Each order gets one cursor that serves the whole list of reads, because a position carried
    // over from one read to the next is what could go wrong. A new cursor for each read would hide
    // it.
    for (const Order& order : orders) {
        SCOPED_TRACE(std::string(order.index) + (order.filter ? " filtered" : ""));
        TCursor tc(data());
        tc.open("Big");
        tc.switchIndex(order.index);
        if (order.filter)
            tc.setFilter(order.filter->first, order.filter->second);
        // The scan is the reference for this order. With the regions east to mid it visits 742
        // records, so the read of 64 from 700 gets 43 and the reads from 764 on get none.
        const std::vector<std::string> visited = scanned(tc, {"Key", "Region", "Amount"});
        EXPECT_EQ(tc.nRecords(), static_cast<std::int64_t>(visited.size()));
        for (const auto& [first, count] : reads) {
            SCOPED_TRACE(testing::Message() << first << " +" << count);
            std::vector<std::string> read;
            // A record comes back with its fields in the table's order, and joining them with
            // commas gives the same text as the scanned row. Record 00097, without a region, is
            // 00097,,0.89 in both.
            for (const auto& record : tc.readRecords(first, count))
                read.push_back(String(record[0]) + "," + String(record[1]) + "," + String(record[2]));
            // Both ends are cut to the number of visited rows. With 1500 rows, 64 from 1490 means
            // positions 1489 to 1500, which is 11 rows, and a start of 1501 gives an empty range.
            const auto begin = std::min(visited.size(), static_cast<std::size_t>(first - 1));
            const auto end = std::min(visited.size(), begin + static_cast<std::size_t>(count));
            EXPECT_EQ(read, std::vector<std::string>(visited.begin() + static_cast<std::ptrdiff_t>(begin),
                                                     visited.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        // A located record's number is where the scan visits it, also for one without a region.
        for (const char* key : {"00097", "00500", "01500", "00001"}) {
            SCOPED_TRACE(key);
            const auto at = std::find_if(visited.begin(), visited.end(),
                                         [&](const std::string& row) { return row.starts_with(key); });
            // A locate must fail for a record the filter leaves out. In the range east to mid none
            // of the four keys is present: three belong to West and 00097 has no region.
            ASSERT_EQ(tc.locate("Key", key), at != visited.end());
            if (at != visited.end()) {
                EXPECT_EQ(tc.RecNo(), at - visited.begin() + 1);
            }
        }
    }
    TCursor tc(data());
    tc.open("Big");
    expectHostError([&] { tc.readRecords(0, 5); }, "numbered from 1");
}

TEST_F(CursorTest, LocateMovesToTheFirstEqualRecordInTheCursorsOrderOrStaysPut) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_1_Index");
    struct Row {
        const char* field;
        Value value;
        std::int64_t recNo; // 0: not found
        const char* key;
    };
    // The order is East 00007 to 00009, Mid 00010, then West 00001 to 00006, so the first West is
    // number 5. 450 occurs at 3 and 4 and the earlier one wins. The rows build on each other: the
    // last two expect the cursor where the third left it.
    const std::array rows{
        Row{"Field 1", "west", 5, "00001"}, // the host's comparison: case ignored
        Row{"Key", "00008", 2, "00008"},    // any field, numbered in the index's order
        Row{"Field 2", std::int64_t{450}, 3, "00009"},
        Row{"Field 1", "North", 0, "00009"}, // none: the cursor stays where it was
        Row{"Field 2", Money::fromDouble(0.285), 0, "00009"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field + (" = " + String(row.value)));
        EXPECT_EQ(tc.locate(row.field, row.value), row.recNo != 0);
        if (row.recNo != 0) {
            EXPECT_EQ(tc.RecNo(), row.recNo);
        }
        EXPECT_EQ(String(tc.field("Key")), row.key);
    }
    expectHostError([&] { tc.locate("Field 1", Value{}); }, "needs a value");
    expectHostError([&] { tc.locate("Nope", "x"); }, "Nope");
}

// A change of a located record goes through the same rules as a new one: types, lengths, money
// rounded exactly, a key unique under the host's comparison. A refused change ends the edit and
// leaves every stored record, and both indexes, as they were.
TEST_F(CursorTest, ChangesOfALocatedRecordKeepEveryRuleOrChangeNothing) {
    createLoad1(data());
    {
        TCursor tc(data());
        tc.open("Load1");
        // This extra record serves twice below: its key differs from 0000A only in case, and its
        // missing amount must sort ahead of the others.
        tc.edit();
        tc.insertRecord();
        tc["Key"] = "0000a";
        tc["Field 1"] = "North";
        tc.endEdit();
    }
    struct Row {
        const char* why;
        const char* key;
        const char* field;
        Value value;
        const char* stored;  // the field's value afterwards, as `String` gives it
        const char* refused; // part of the error, or nullptr when the change is stored
    };
    const std::array rows{
        Row{"money rounded half away from zero", "00003", "Field 2", "12.345", "12.35", nullptr},
        Row{"money from a sum that is not exact", "00004", "Field 2", 0.1 + 0.2, "0.30", nullptr},
        Row{"text at its length", "00005", "Field 1", "North", "North", nullptr},
        Row{"a new key", "00006", "Key", "00020", "00020", nullptr},
        Row{"too long", "00007", "Field 1", "Northwest", nullptr, "at most 5"},
        Row{"not money", "00008", "Field 2", "lots", nullptr, "not a number"},
        Row{"a key that differs only in case", "00009", "Key", "0000A", nullptr, "0000A"},
        Row{"a blank key", "00010", "Key", Value{}, nullptr, "needs a value in its key"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Taken anew for each row, because the accepted changes of earlier rows stay in the table
        // and are part of what a refusal must preserve.
        const DataServices::Dump before = data().dump("Load1");
        TCursor tc(data());
        tc.open("Load1");
        // The locate comes before edit, and the assignments then change that record. With
        // insertRecord they would build a new one.
        ASSERT_TRUE(tc.locate("Key", row.key));
        tc.edit();
        if (row.refused) {
            expectHostError(
                [&] {
                    // Both steps are inside the checked body because the refusals come at
                    // different points: a value that is too long fails at the assignment, a
                    // clashing key only at endEdit.
                    tc[row.field] = row.value;
                    tc.endEdit();
                },
                row.refused);
            tc.endEdit(); // the failed edit has ended already
            EXPECT_EQ(data().dump("Load1").records, before.records);
            continue;
        }
        tc[row.field] = row.value;
        tc.endEdit();
        TCursor check(data());
        check.open("Load1");
        // When the key itself was changed, the record can only be found under its new key, 00020
        // in place of 00006.
        const std::string key = std::string_view(row.field) == "Key" ? row.stored : row.key;
        ASSERT_TRUE(check.locate("Key", key));
        EXPECT_EQ(String(check.field(row.field)), row.stored);
        EXPECT_EQ(data().fieldValues("Load1", "Key").size(), before.records.size()) << "changed, not added";
    }
    // The indexes follow the changes.
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_2_Index");
    // The row is the bare key with no comma before it, because scanned adds a comma only once the
    // row has some text, and the blank amount adds none.
    EXPECT_EQ(scanned(tc, {"Field 2", "Key"}).front(), "0000a") << "no amount comes first";
    EXPECT_EQ(scanned(tc, {"Field 2", "Key"})[1], "0.30,00004");
    tc.switchIndex("Field_1_Index");
    tc.setFilter("north", "north");
    // Record 00005 was West until the loop changed it to North. Finding it here shows that its
    // index entry moved with the change.
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"00005", "0000a"}));

    // A read-only file refuses the change at edit.
    const auto file = m_working.path() / "Load1.DB";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    const std::string bytes = fileBytes(file);
    // New services meet the file with its changed permissions, as a later run of the program
    // would.
    restart();
    TCursor reader(data());
    reader.open("Load1");
    ASSERT_TRUE(reader.locate("Key", "00001"));
    expectHostError([&] { reader.edit(); }, "read-only");
    // The refused edit must not leave the cursor half in editing, so the assignment fails as if
    // edit had never been called.
    expectHostError([&] { reader["Field 1"] = "East"; }, "edit comes first");
    EXPECT_EQ(fileBytes(file), bytes);
}

// Inside an edit the count is the records the edit has stored so far, read from the edit itself
// (not the table's count from before it, which is kept until the file changes): a record under
// way counts once it is stored, a deleted one no longer; a cursor outside the edit, and every
// cursor after an edit given up, counts what the file holds.
TEST_F(CursorTest, NRecordsInsideAnEditCountsTheRecordsStoredInIt) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    EXPECT_EQ(tc.nRecords(), 10);
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00011";
    EXPECT_EQ(tc.nRecords(), 10) << "the record under way is not stored yet";
    tc.insertRecord();
    tc["Key"] = "00012";
    EXPECT_EQ(tc.nRecords(), 11);
    ASSERT_TRUE(tc.locate("Key", "00001")); // stores 00012
    tc.deleteRecord();
    ASSERT_TRUE(tc.locate("Key", "00002"));
    tc.deleteRecord();
    EXPECT_EQ(tc.nRecords(), 10);
    TCursor west(data());
    west.open("Load1");
    west.switchIndex("Field_1_Index");
    west.setFilter("West", "West");
    EXPECT_EQ(west.nRecords(), 4) << "of the six West records, two deleted, as the edit's connection sees";
    {
        DataServices other(m_working.path(), m_private.path());
        TCursor outside(other);
        outside.open("Load1");
        EXPECT_EQ(outside.nRecords(), 10) << "another connection sees none of it yet";
    }
    tc = TCursor(data()); // given up: rolled back
    tc.open("Load1");
    EXPECT_EQ(tc.nRecords(), 10);
}

TEST_F(CursorTest, ADeletedRecordIsGoneFromKeyOrderAndBothIndexes) {
    createLoad1(data());
    TCursor tc(data());
    tc.open("Load1");
    expectHostError([&] { tc.deleteRecord(); }, "edit comes first");
    ASSERT_TRUE(tc.locate("Key", "00009")); // East, 450
    tc.edit();
    tc.deleteRecord();
    tc.endEdit();
    // Record 00010 moves up into number 9, the place of the deleted one, so the number stays and
    // the key under it changes.
    EXPECT_EQ(tc.RecNo(), 9);
    EXPECT_EQ(String(tc.field("Key")), "00010") << "the cursor is on the record that followed";
    EXPECT_EQ(tc.nRecords(), 9);
    EXPECT_FALSE(tc.locate("Key", "00009"));
    tc.switchIndex("Field_1_Index");
    tc.setFilter("East", "East");
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"00007", "00008"}));
    tc.switchIndex("Field_2_Index");
    // A range of one value held 00009 and 00010 before the deletion. An index entry left behind
    // would show up as a second row.
    tc.setFilter(450.0, 450.0);
    EXPECT_EQ(scanned(tc, {"Key"}), (std::vector<std::string>{"00010"}));

    // Deletions in an edit that fails are not stored either; one of a record under way drops it.
    TCursor again(data());
    again.open("Load1");
    again.edit();
    ASSERT_TRUE(again.locate("Key", "00001"));
    again.deleteRecord();
    again.insertRecord();
    again["Key"] = "00099";
    // This delete applies to the unfinished record 00099 and not to a stored one. The edit goes on
    // after it, and the next record makes it fail on the key 00002.
    again.deleteRecord();
    again.insertRecord();
    again["Key"] = "00002";
    expectHostError([&] { again.endEdit(); }, "00002");
    // 00001 is back because its deletion belonged to the failed edit, while 00009 stays gone
    // because its deletion was stored by the earlier one.
    EXPECT_EQ(data().fieldValues("Load1", "Key"),
              (std::vector<std::string>{"00001", "00002", "00003", "00004", "00005", "00006", "00007",
                                        "00008", "00010"}));
}

// What a window shows of a long scan: the record it is on, of how many it visits in all.
TEST_F(CursorTest, AScanUnderWaySaysWhichRecordItIsOnOfHowMany) {
    createLoad1(data());
    EXPECT_FALSE(data().scanProgress().has_value()) << "no scan under way";
    using Seen = std::pair<std::int64_t, std::int64_t>;
    // Collects the progress as seen from inside the scan's body, asked of the data services and
    // not of the cursor. A failed assertion leaves only that one call of the body.
    const auto seen = [&](TCursor& cursor) {
        std::vector<Seen> positions;
        cursor.scan([&] {
            const auto progress = data().scanProgress();
            ASSERT_TRUE(progress.has_value());
            positions.emplace_back(progress->record, progress->records);
        });
        return positions;
    };
    TCursor tc(data());
    tc.open("Load1");
    const std::int64_t rowsBefore = data().rowsRead();
    const std::vector<Seen> all = seen(tc);
    ASSERT_EQ(all.size(), 10u);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], Seen(static_cast<std::int64_t>(i) + 1, 10));
    // The total is already known at the first record, yet ten records cost ten row reads. Finding
    // it by reading through the table would double the figure.
    EXPECT_EQ(data().rowsRead() - rowsBefore, 10) << "the count is not a row read";

    tc.switchIndex("Field_2_Index");
    tc.setFilter(5.00, 150.00);
    EXPECT_EQ(seen(tc), (std::vector<Seen>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}})) << "the filter's range";

    // A scan inside another's body is the one under way until it ends.
    TCursor outer(data());
    outer.open("Load1");
    std::vector<Seen> around;
    outer.scan([&] {
        if (outer.RecNo() != 2)
            return;
        around.push_back({data().scanProgress()->record, data().scanProgress()->records});
        // The inner cursor still has its filter, so its scan ends at 5 of 5. Afterwards the outer
        // scan must be back at 2 of 10, which needs the outer progress to be kept while the inner
        // one runs.
        const std::vector<Seen> inner = seen(tc);
        around.push_back(inner.back());
        around.push_back({data().scanProgress()->record, data().scanProgress()->records});
    });
    EXPECT_EQ(around, (std::vector<Seen>{{2, 10}, {5, 5}, {2, 10}}));
    EXPECT_FALSE(data().scanProgress().has_value());
}

} // namespace
} // namespace ddl::test
