// The six loading examples of page 1, driven as a user drives them: a session on a fresh data
// directory, a press of the example's button, and what the form then shows.
//
// Sections: helpers (tables, a recording view, the example rows); seed records; other Load1
// contents; the query texts and FillDropDownFiltered; Example 6's temporary objects; failures.

#include "app/Session.h"
#include "examples/loading/LoadingExamples.h"
#include "host/data/Cursor.h"
#include "host/data/DataModel.h"
#include "host/data/DataServices.h"
#include "host/data/Value.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/form/TraceRecorder.h"
#include "tests/support/MethodsUnderTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ddl {
namespace {

using Items = std::vector<std::string>;

// ---- Helpers ---------------------------------------------------------------------------

struct Record {
    std::string key;
    Value field1;
    Value field2;
};

enum class Indexes { Both, Field1Only, None };

// Makes a Load1 of the form's shape holding `records`, through the host's data services.
void makeLoad1(DataServices& data, const std::vector<Record>& records, Indexes indexes = Indexes::Both) {
    data.createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
    if (indexes != Indexes::None)
        data.createIndex("Load1", "Field 1", "Field_1_Index");
    if (indexes == Indexes::Both)
        data.createIndex("Load1", "Field 2", "Field_2_Index");
    if (records.empty())
        return;
    TCursor TC(data);
    TC.open("Load1");
    TC.edit();
    for (const Record& record : records) {
        TC.insertRecord();
        TC["Key"] = record.key;
        TC["Field 1"] = record.field1;
        TC["Field 2"] = record.field2;
    }
    TC.endEdit();
}

// The files of the table Load1 in the data directory, whatever the storage names them.
std::vector<std::filesystem::path> load1Files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (name == "load1" || name.starts_with("load1.") || name.starts_with("load1-"))
            files.push_back(entry.path());
    }
    return files;
}

// Hidden fields standing directly on page 1: where the form puts the field it creates.
int hiddenFieldsOnPage1(Form& form) {
    int count = 0;
    for (const auto& child : form.page("Page1_Loading").children())
        if (child->kind() == ObjectKind::Field && !child->visible())
            ++count;
    return count;
}

// Records what the form shows, and with every status-line text what page 1 and the data model
// held at that moment.
class Recorder : public TraceRecorder {
public:
    explicit Recorder(Form& form) : m_form(form) { m_form.setView(this); }
    ~Recorder() override { m_form.setView(nullptr); }

    struct Status {
        std::string text;
        int hiddenFields = 0;
        bool load1InDataModel = false;
    };

    void statusChanged(const std::string& text) override {
        TraceRecorder::statusChanged(text);
        statuses.push_back(
            {text, hiddenFieldsOnPage1(m_form), m_form.data().dataModel().contains("Load1.DB")});
    }

    // The information boxes shown: a record's name is the box's title, its detail the text.
    std::vector<TraceRecord> boxes() const { return records(TraceKind::Dialog); }

    std::vector<Status> statuses;

private:
    Form& m_form;
};

struct Example {
    const char* button;
    const char* list;
    const char* dataSource; // "" when the method writes the items itself
    Items seedItems;
};

const std::array<Example, 6> examples{{
    {"#BUTTON5",
     "loadDropDownList1",
     "",
     {"1: West, 874.00", "2: West, 328.50", "3: West, 17.01", "4: West, 4.00", "5: West, 22.40",
      "6: West, 8.00", "7: East, 100.10", "8: East, 12.22", "9: East, 450.00", "10: Mid, 450.00"}},
    {"#BUTTON14", "loadDropDownList2", "", {"1: East", "2: Mid", "3: West"}},
    {"#BUTTON20",
     "loadDropDownList3",
     "[Load1.Field 1]",
     {"West", "West", "West", "West", "West", "West", "East", "East", "East", "Mid"}},
    {"#BUTTON25", "loadDropDownList4", "[:PRIV:Answer.Field 1]", {"East", "Mid", "West"}},
    {"#BUTTON31", "loadDropDownList5", "[:PRIV:Answer.Field 2]", {"12.22", "100.10", "450.00"}},
    {"LoadDropDownFromDataModel",
     "loadDropDownList6",
     "Load1.Field 2",
     {"8.00", "12.22", "17.01", "22.40", "100.10"}},
}};

// Short forms for test names and failure messages.
void PrintTo(const Example& example, std::ostream* out) {
    *out << example.button;
}

std::string exampleName(const testing::TestParamInfo<Example>& row) {
    std::string name = row.param.button;
    std::erase(name, '#');
    return name;
}

// Presses `button` and returns the items of `listName`, which must be the form's open list.
Items press(Form& form, const char* button, const char* listName) {
    form.click(button);
    List& list = form.list(listName);
    EXPECT_TRUE(list.isOpen()) << listName << " closed after " << button;
    EXPECT_EQ(form.openList(), &list) << listName << " not the open list after " << button;
    return list.items().toVector();
}

class LoadingTest : public testing::Test {
protected:
    test::TempDir m_dir;
};

// ---- Seed records ----------------------------------------------------------------------

class SeedRecordsTest : public testing::TestWithParam<Example> {
protected:
    test::TempDir m_dir;
};

TEST_P(SeedRecordsTest, PressShowsTheTableInTheOpenListAndASecondPressDoesNotDouble) {
    const Example& example = GetParam();
    Session session(m_dir.path(), test::methodsUnderTest());
    session.open();
    Recorder recorder(session.form());

    EXPECT_EQ(press(session.form(), example.button, example.list), example.seedItems);
    EXPECT_EQ(press(session.form(), example.button, example.list), example.seedItems);
    EXPECT_EQ(session.form().list(example.list).dataSource(), example.dataSource);
    EXPECT_TRUE(recorder.boxes().empty());
    EXPECT_EQ(session.form().status(), "");
}

TEST_P(SeedRecordsTest, EmptyLoad1LeavesTheListEmptyAndOpen) {
    const Example& example = GetParam();
    Session session(m_dir.path(), test::methodsUnderTest());
    makeLoad1(session.data(), {});
    session.open();
    Recorder recorder(session.form());

    EXPECT_EQ(press(session.form(), example.button, example.list), Items{});
    EXPECT_TRUE(recorder.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Loading, SeedRecordsTest, testing::ValuesIn(examples), exampleName);

TEST_F(LoadingTest, ExamplesFourAndFiveEachWriteTheAnswerAnewBeforeTheirListReadsIt) {
    Session session(m_dir.path(), test::methodsUnderTest());
    session.open();
    Form& form = session.form();

    form.click("#BUTTON31");
    EXPECT_EQ(session.data().dump(":PRIV:Answer").fields, Items{"Field 2"});
    EXPECT_EQ(press(form, "#BUTTON25", "loadDropDownList4"), (Items{"East", "Mid", "West"}));
    EXPECT_EQ(session.data().dump(":PRIV:Answer").fields, Items{"Field 1"});
    EXPECT_EQ(press(form, "#BUTTON31", "loadDropDownList5"), (Items{"12.22", "100.10", "450.00"}));
    EXPECT_EQ(session.data().dump(":PRIV:Answer").fields, Items{"Field 2"});
}

// ---- Other Load1 contents --------------------------------------------------------------

struct Contents {
    const char* name;
    std::vector<Record> records;
    const char* button;
    const char* list;
    Items expected;
};

const Value blank = std::monostate{};

const std::array<Contents, 11> otherContents{{
    // Record numbers follow key order, not the order of insertion, and run from 1 without gaps.
    {"Example1KeyOrderAndPlainNumbers",
     {{"00042", "Mid", 0.5}, {"00007", "", std::int64_t{3}}, {"00100", "east", blank}},
     "#BUTTON5",
     "loadDropDownList1",
     {"1: , 3.00", "2: Mid, 0.50", "3: east, "}},
    // The host's comparison ignores case: a run of "west" and "West" gives one item, showing
    // the value of the run's first record in index order (equal values come in key order).
    {"Example2CaseOnlyDifferencesGiveOneItemPerRun",
     {{"00001", "west", 1.0}, {"00002", "West", 1.0}, {"00003", "EAST", 1.0}, {"00004", "East", 1.0}},
     "#BUTTON14",
     "loadDropDownList2",
     {"1: EAST", "2: west"}},
    // Records equal to the empty starting value give no item; numbering starts after them.
    {"Example2LeadingEmptyValuesGiveNoItem",
     {{"00001", "Mid", 1.0}, {"00002", "", 1.0}, {"00003", blank, 1.0}, {"00004", "Alpha", 1.0}},
     "#BUTTON14",
     "loadDropDownList2",
     {"1: Alpha", "2: Mid"}},
    {"Example3OneItemPerRecord",
     {{"00001", "b", 1.0}, {"00002", "a", 1.0}, {"00003", "b", 1.0}},
     "#BUTTON20",
     "loadDropDownList3",
     {"b", "a", "b"}},
    // Sorted by the host's comparison, which ignores case: "C" after "b".
    {"Example4EachValueOnceAscendingCaseIgnored",
     {{"00001", "b", 1.0}, {"00002", "C", 1.0}, {"00003", "a", 1.0}, {"00004", "b", 1.0}},
     "#BUTTON25",
     "loadDropDownList4",
     {"a", "b", "C"}},
    {"Example5NoEastRecordGivesAnEmptyList",
     {{"00001", "West", 1.0}, {"00002", "Mid", 2.0}},
     "#BUTTON31",
     "loadDropDownList5",
     {}},
    {"Example5EqualEastAmountsGiveOneItem",
     {{"00001", "East", 5.0}, {"00002", "West", 1.0}, {"00003", "East", 5.0}, {"00004", "East", 3.0}},
     "#BUTTON31",
     "loadDropDownList5",
     {"3.00", "5.00"}},
    {"Example6NoAmountInRangeGivesAnEmptyList",
     {{"00001", "West", 4.99}, {"00002", "West", 150.01}, {"00003", "East", std::int64_t{874}}},
     "LoadDropDownFromDataModel",
     "loadDropDownList6",
     {}},
    // Both ends of the range are included; one item per record, lowest first.
    {"Example6AmountsInRangeLowestFirstEndsIncluded",
     {{"00001", "West", std::int64_t{150}},
      {"00002", "West", 60.5},
      {"00003", "East", std::int64_t{5}},
      {"00004", "East", 60.5},
      {"00005", "Mid", 4.0}},
     "LoadDropDownFromDataModel",
     "loadDropDownList6",
     {"5.00", "60.50", "60.50", "150.00"}},
    {"Example6NoRecordsGivesAnEmptyList", {}, "LoadDropDownFromDataModel", "loadDropDownList6", {}},
    {"Example1NoRecordsGivesAnEmptyList", {}, "#BUTTON5", "loadDropDownList1", {}},
}};

void PrintTo(const Contents& contents, std::ostream* out) {
    *out << contents.name;
}

class OtherContentsTest : public testing::TestWithParam<Contents> {
protected:
    test::TempDir m_dir;
};

TEST_P(OtherContentsTest, ListShowsTheTableAsItIs) {
    const Contents& contents = GetParam();
    Session session(m_dir.path(), test::methodsUnderTest());
    makeLoad1(session.data(), contents.records);
    session.open();
    Recorder recorder(session.form());

    EXPECT_EQ(press(session.form(), contents.button, contents.list), contents.expected);
    EXPECT_TRUE(recorder.boxes().empty()) << recorder.boxes().front().detail;
}

std::string contentsName(const testing::TestParamInfo<Contents>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Loading, OtherContentsTest, testing::ValuesIn(otherContents), contentsName);

// ---- The query texts and FillDropDownFiltered ------------------------------------------

TEST(QueryTextTest, ExampleFourTextIsTheFortyNineCharacters) {
    const std::string expected = "QUERY\n"
                                 "\n"
                                 "Load1.DB | Field 1 |\n"
                                 " | CHECK |\n"
                                 "\n"
                                 "ENDQUERY\n";
    EXPECT_EQ(checkQueryText("Load1", "Field 1"), expected);
    EXPECT_EQ(expected.size(), 49u);
}

TEST(QueryTextTest, FilteredTextIsTheSixtyCharactersForExampleFive) {
    const std::string expected = "QUERY\n"
                                 "\n"
                                 "Load1.DB | Field 2|Field 1|\n"
                                 "| Check |East|\n"
                                 "\n"
                                 "ENDQUERY\n";
    EXPECT_EQ(filteredQueryText("Load1", "Field 2", "Field 1", "East"), expected);
    EXPECT_EQ(expected.size(), 60u);
}

TEST(QueryTextTest, FilteredTextPutsOtherArgumentsInPlaceUnchanged) {
    struct Row {
        const char* table;
        const char* data;
        const char* criterion;
        const char* value;
        const char* expected;
    };
    const std::array<Row, 3> rows{{
        {"Stock", "Shelf", "Item", "Bolt", "QUERY\n\nStock.DB | Shelf|Item|\n| Check |Bolt|\n\nENDQUERY\n"},
        {"T", "a b", "c", " x ", "QUERY\n\nT.DB | a b|c|\n| Check | x |\n\nENDQUERY\n"},
        {"Load1", "Field 1", "Field 2", "", "QUERY\n\nLoad1.DB | Field 1|Field 2|\n| Check ||\n\nENDQUERY\n"},
    }};
    for (const Row& row : rows) {
        const std::string text = filteredQueryText(row.table, row.data, row.criterion, row.value);
        EXPECT_EQ(text, row.expected);
        EXPECT_EQ(text.size(), 37 + std::string(row.table).size() + std::string(row.data).size() +
                                   std::string(row.criterion).size() + std::string(row.value).size());
    }
}

TEST_F(LoadingTest, FillDropDownFilteredOnAnotherTableListsTheDataFieldOfTheMatchingRecords) {
    Session session(m_dir.path(), test::methodsUnderTest());
    session.open();
    DataServices& data = session.data();
    data.createTable("Stock", {{"Item", "A10"}, {"Shelf", "A5"}, {"Price", "$"}}, "Item");
    {
        TCursor TC(data);
        TC.open("Stock");
        TC.edit();
        const std::array<std::array<const char*, 2>, 4> rows{
            {{"Bolt", "C2"}, {"Nut", "A1"}, {"Washer", "C2"}, {"Screw", "B7"}}};
        for (const auto& [item, shelf] : rows) {
            TC.insertRecord();
            TC["Item"] = std::string(item);
            TC["Shelf"] = std::string(shelf);
            TC["Price"] = 1.0;
        }
        TC.endEdit();
    }
    List& listObj = session.form().list("loadDropDownList4");

    FillDropDownFiltered(session.form(), listObj, "Stock", "Item", "Shelf", "C2");

    EXPECT_EQ(listObj.items(), (Items{"Bolt", "Washer"}));
    EXPECT_EQ(listObj.dataSource(), "[:PRIV:Answer.Item]");
    EXPECT_EQ(data.dump(":PRIV:Answer").fields, Items{"Item"});
    // It sets only the data source: the list was neither opened nor emptied by it.
    EXPECT_FALSE(listObj.isOpen());
}

// ---- Example 6's temporary objects -----------------------------------------------------

TEST_F(LoadingTest, ExampleSixAnnouncesEachStageAndHoldsItsFieldAndTableOnlyDuringThePress) {
    Session session(m_dir.path(), test::methodsUnderTest());
    session.open();
    Form& form = session.form();
    const auto restingObjects = form.page("Page1_Loading").children().size();

    for (int pressNumber = 1; pressNumber <= 2; ++pressNumber) {
        Recorder recorder(form);
        form.click("LoadDropDownFromDataModel");

        std::vector<std::string> texts;
        for (const auto& status : recorder.statuses)
            texts.push_back(status.text);
        EXPECT_EQ(texts, (Items{"Adding a table to the data model", "Adding a field (invisible) to the form",
                                "Opening a TCursor and setting a filter on it",
                                "Apply the filtered TCursor to the field on the form",
                                "Filling the drop down list from the field's table", ""}))
            << "press " << pressNumber;
        ASSERT_EQ(recorder.statuses.size(), 6u);
        // What page 1 and the data model hold as each stage is announced: the table joins
        // after the first message, the field after the second, and both are gone at the last.
        const std::array<std::pair<int, bool>, 6> held{
            {{0, false}, {0, true}, {1, true}, {1, true}, {1, true}, {0, false}}};
        for (std::size_t stage = 0; stage < held.size(); ++stage) {
            EXPECT_EQ(recorder.statuses[stage].hiddenFields, held[stage].first) << "stage " << stage;
            EXPECT_EQ(recorder.statuses[stage].load1InDataModel, held[stage].second) << "stage " << stage;
        }

        EXPECT_EQ(form.list("loadDropDownList6").items(),
                  (Items{"8.00", "12.22", "17.01", "22.40", "100.10"}));
        EXPECT_EQ(form.page("Page1_Loading").children().size(), restingObjects);
        EXPECT_FALSE(session.data().dataModel().contains("Load1.DB"));
        EXPECT_TRUE(recorder.boxes().empty());
    }
}

// ---- Failures --------------------------------------------------------------------------

enum class Damage { Deleted, Corrupt };
void PrintTo(Damage damage, std::ostream* out) {
    *out << (damage == Damage::Deleted ? "deleted" : "corrupt");
}

class BrokenLoad1Test : public testing::TestWithParam<std::tuple<Example, Damage>> {
protected:
    test::TempDir m_dir;
};

// Load1 goes missing or unreadable while the form is open: the press ends in the host's error
// box naming the table, nothing is left behind, and the form goes on once the table is back.
TEST_P(BrokenLoad1Test, PressShowsTheErrorAndTheFormGoesOn) {
    const auto& [example, damage] = GetParam();
    Session session(m_dir.path(), test::methodsUnderTest());
    session.open();
    Form& form = session.form();
    Recorder recorder(form);

    const auto files = load1Files(m_dir.path());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        if (damage == Damage::Deleted) {
            std::filesystem::remove(file);
        } else {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << std::string(4096, '\x5a');
        }
    }

    form.click(example.button);

    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].name, "Error");
    EXPECT_NE(recorder.boxes()[0].detail.find("Load1"), std::string::npos) << recorder.boxes()[0].detail;
    EXPECT_EQ(hiddenFieldsOnPage1(form), 0);
    EXPECT_FALSE(session.data().dataModel().contains("Load1.DB"));

    // The form goes on: with the table made again the same press fills the list.
    for (const auto& file : load1Files(m_dir.path()))
        std::filesystem::remove(file);
    makeLoad1(session.data(), {{"00001", "East", 12.22}, {"00002", "East", 100.1}});
    form.click(example.button);
    EXPECT_EQ(recorder.boxes().size(), 1u) << recorder.boxes().back().detail;
    EXPECT_FALSE(form.list(example.list).items().empty());
}

std::string brokenName(const testing::TestParamInfo<std::tuple<Example, Damage>>& row) {
    std::string name = std::get<0>(row.param).button;
    std::erase(name, '#');
    return name + (std::get<1>(row.param) == Damage::Deleted ? "Deleted" : "Corrupt");
}

INSTANTIATE_TEST_SUITE_P(Loading, BrokenLoad1Test,
                         testing::Combine(testing::ValuesIn(examples),
                                          testing::Values(Damage::Deleted, Damage::Corrupt)),
                         brokenName);

// A step after the table joined the data model fails (no Field_2_Index, or no "Field 2" to
// bind): the press still takes its field off page 1 and Load1 out of the data model, leaves the
// last stage on the status line, and a later press on a sound table works.
TEST_F(LoadingTest, ExampleSixLeavesNothingBehindWhenAStepFails) {
    for (const std::string broken : {"NoField2Index", "NoField2"}) {
        SCOPED_TRACE(broken);
        test::TempDir dir;
        Session session(dir.path(), test::methodsUnderTest());
        if (broken == "NoField2Index") {
            makeLoad1(session.data(), {{"00001", "East", 12.22}}, Indexes::Field1Only);
        } else {
            session.data().createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}}, "Key");
        }
        session.open();
        Form& form = session.form();
        const auto restingObjects = form.page("Page1_Loading").children().size();
        Recorder recorder(form);

        form.click("LoadDropDownFromDataModel");

        ASSERT_EQ(recorder.boxes().size(), 1u);
        EXPECT_EQ(recorder.boxes()[0].name, "Error");
        ASSERT_FALSE(recorder.statuses.empty());
        EXPECT_TRUE(recorder.statuses.back().load1InDataModel);
        // The status line keeps the stage that failed; nothing but the two objects is undone.
        EXPECT_EQ(form.status(), recorder.statuses.back().text);
        EXPECT_NE(form.status(), "");
        if (broken == "NoField2Index") {
            EXPECT_EQ(form.status(), "Opening a TCursor and setting a filter on it");
        }
        EXPECT_EQ(form.page("Page1_Loading").children().size(), restingObjects);
        EXPECT_EQ(hiddenFieldsOnPage1(form), 0);
        EXPECT_FALSE(session.data().dataModel().contains("Load1.DB"));
        EXPECT_TRUE(form.list("loadDropDownList6").isOpen());
    }

    // A second press after a failure starts from the same state as the first.
    Session session(m_dir.path(), test::methodsUnderTest());
    makeLoad1(session.data(), {{"00001", "East", 12.22}}, Indexes::Field1Only);
    session.open();
    Form& form = session.form();
    Recorder recorder(form);
    form.click("LoadDropDownFromDataModel");
    form.click("LoadDropDownFromDataModel");
    ASSERT_EQ(recorder.boxes().size(), 2u);
    EXPECT_EQ(recorder.boxes()[0].detail, recorder.boxes()[1].detail);
    EXPECT_EQ(hiddenFieldsOnPage1(form), 0);
}

} // namespace
} // namespace ddl
