/*
 * These tests drive a form's data model through adding and removing tables, checking bindings and
 * reading the values a table presents. A table has to be created before it can join, and has to
 * have joined before a binding is checked or its values are read. A cursor with its own index and
 * filter passes both to the model through reSync, and removing the table drops them again.
 */
#include "tests/host/data/DataFixture.h"

namespace ddl::test {
namespace {

// fieldName returns a reference into this object, so a BoundField must outlive whatever still uses
// that name.
struct BoundField : DataBound {
    explicit BoundField(std::string binding) : m_binding(std::move(binding)) {}
    const std::string& fieldName() const override { return m_binding; }
    std::string m_binding;
};

using DataModelTest = DataTest;

TEST_F(DataModelTest, TablesJoinAndLeave) {
    createLoad1(data());
    DataModel& model = data().dataModel();
    model.dmAddTable("Load1.DB");
    EXPECT_TRUE(model.contains("Load1"));
    EXPECT_TRUE(model.contains("load1.db"));
    model.dmAddTable("Load1"); // there already: nothing changes
    EXPECT_EQ(model.tables(), (std::vector<std::string>{"Load1.DB"}));
    model.dmRemoveTable("Load1.DB");
    EXPECT_FALSE(model.contains("Load1.DB"));
    expectHostError([&] { model.dmRemoveTable("Load1.DB"); }, "not in the form's data model");
    expectHostError([&] { model.dmAddTable("Load2.DB"); }, "Load2");
    EXPECT_TRUE(model.tables().empty());
}

TEST_F(DataModelTest, BindingsNeedTheTableInTheModelAndTheField) {
    createLoad1(data());
    DataModel& model = data().dataModel();
    expectHostError([&] { model.checkBinding("Load1.DB.Field 2"); }, "not in the form's data model");
    model.dmAddTable("Load1.DB");
    model.checkBinding("Load1.DB.Field 2");
    expectHostError([&] { model.checkBinding("Load1.DB.Field 9"); }, "Field 9");
    TCursor tc(data());
    expectHostError([&] { tc.attach(BoundField("")); }, "not bound");
    expectHostError([&] { model.presentedValues("Other", "Field 2"); }, "not in the form's data model");
}

TEST_F(DataModelTest, ReSyncPresentsTheTableInTheCursorsOrderAndFilter) {
    createLoad1(data());
    DataModel& model = data().dataModel();
    model.dmAddTable("Load1.DB");
    const BoundField field("Load1.DB.Field 2");
    EXPECT_EQ(model.presentedValues("Load1", "Field 2").front(), "874.00") << "key order until a reSync";
    TCursor tc(data());
    tc.attach(field);
    tc.switchIndex("Field_2_Index");
    tc.setFilter(5.00, 150.00);
    model.reSync(field, tc);
    // The range 5.00 to 150.00 cuts 4.00 at the low end and 328.50, both 450.00 and 874.00 at the
    // high end, which leaves five of the ten.
    EXPECT_EQ(model.presentedValues("Load1", "Field 2"),
              (std::vector<std::string>{"8.00", "12.22", "17.01", "22.40", "100.10"}));
    TCursor other(data());
    data().createTable("Other", {{"Key", "A5"}}, "Key");
    other.open("Other");
    // The field is bound to Load1 but this cursor stands on Other, so the model has no order to
    // take from it.
    expectHostError([&] { model.reSync(field, other); }, "Other");
    model.dmRemoveTable("Load1.DB");
    model.dmAddTable("Load1.DB");
    EXPECT_EQ(model.presentedValues("Load1", "Field 2").size(), 10u)
        << "a table that joins again starts in key order";
}

} // namespace
} // namespace ddl::test
