// A list's data source of each kind, the binding of a field, and bad sources.

#include "tests/host/form/FormFixture.h"

#include "host/data/Cursor.h"
#include "host/data/DataModel.h"

namespace ddl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks how a list takes its items from a table column named by a bracketed table field, by a
// field of the private answer table, or by an unbracketed field looked up in the form's data
// model. Each test starts from a fresh form and the four Stock records, calls setDataSource and
// compares the items. The expected orders follow from those four rows, so a changed key, name or
// price affects several tests.
class DataSourceTest : public FormTest {
protected:
    void SetUp() override {
        // The base builds the form and sets fruit, colour and page1, which are null until then.
        FormTest::SetUp();
        data.createTable("Stock", {{"Key", "A5"}, {"Name", "A20"}, {"Price", "N"}}, "Key");
        data.createIndex("Stock", "Price", "Price_Index");
        // Inserted out of key order, with a repeated name.
        insert({{"00003", "pear", 3.0},
                {"00001", "plum", 1.5},
                {"00002", "apple", 9.0},
                {"00004", "plum", 2.0}});
    }

    struct Row {
        const char* key;
        const char* name;
        double price;
    };
    // Editing must be on before insertRecord and ends after the last row. Tests call this again to
    // add to the records from SetUp.
    void insert(std::initializer_list<Row> rows) {
        TCursor cursor(data);
        cursor.open("Stock");
        cursor.edit();
        for (const Row& row : rows) {
            cursor.insertRecord();
            cursor["Key"] = std::string(row.key);
            cursor["Name"] = std::string(row.name);
            cursor["Price"] = row.price;
        }
        cursor.endEdit();
    }
};

TEST_F(DataSourceTest, ABracketedTableFieldGivesOneItemPerRecordInKeyOrder) {
    List& list = fruitList();
    list.setDataSource("[Stock.Name]");
    EXPECT_THAT(list.items(), ElementsAre("plum", "apple", "pear", "plum"));
    EXPECT_EQ(list.selection(), 1);
    EXPECT_EQ(list.dataSource(), "[Stock.Name]");

    // The items are a copy: records added later do not reach the list.
    insert({{"00005", "fig", 4.0}});
    EXPECT_EQ(list.count(), 4);
}

// Each value is an item of its own, a blank one too, and numbers read as String gives them.
TEST_F(DataSourceTest, BlankAndNumberValuesAreItemsAsStringGivesThem) {
    // Key 00000 sorts before the others, so the blank name and 0.25 come first.
    insert({{"00000", "", 0.25}});
    List& list = fruitList();
    list.setDataSource("[Stock.Name]");
    EXPECT_THAT(list.items(), ElementsAre("", "plum", "apple", "pear", "plum"));
    list.setDataSource("[Stock.Price]");
    EXPECT_THAT(list.items(), ElementsAre("0.25", "1.5", "9", "3", "2"));
}

TEST_F(DataSourceTest, ThePrivateAnswerIsReadInItsOrder) {
    form.executeQBEString("QUERY\n\nStock.DB | Name |\n | CHECK |\n\nENDQUERY\n");
    List& list = fruitList();
    list.setDataSource("[:PRIV:Answer.Name]");
    // Four records give three names: the two plums become one, and the order is by name, not by
    // key.
    EXPECT_THAT(list.items(), ElementsAre("apple", "pear", "plum"));
}

TEST_F(DataSourceTest, AnUnbracketedFieldFollowsTheDataModel) {
    form.dmAddTable("Stock.DB");
    List& list = colour->dropDownList();
    list.setDataSource("Stock.Name");
    EXPECT_THAT(list.items(), ElementsAre("plum", "apple", "pear", "plum")) << "key order before any reSync";

    Field& bound = form.create(ObjectTool::FieldTool, 100, 100, 1000, 1000, *page1);
    bound.setFieldName("Stock.DB.Price");
    EXPECT_EQ(bound.fieldName(), "Stock.DB.Price");
    TCursor cursor(data);
    cursor.attach(bound);
    // The index is switched first because the limits are prices: 1.8 to 5.0 keeps 2.0 (plum) and
    // 3.0 (pear) and leaves out 1.5 and 9.0.
    cursor.switchIndex("Price_Index");
    cursor.setFilter(1.8, 5.0);
    bound.reSync(cursor);
    // Setting the same source again after reSync reads the table through the field's new index and
    // filter.
    list.setDataSource("Stock.Name");
    EXPECT_THAT(list.items(), ElementsAre("plum", "pear")) << "the filtered records, in price order";

    bound.deleteObject();
    form.dmRemoveTable("Stock.DB");
    EXPECT_THAT(list.items(), ElementsAre("plum", "pear")) << "and they stay";
}

TEST_F(DataSourceTest, BadSourcesAndBindingsAreErrorsThatChangeNothing) {
    List& list = fruitList();
    // The last source names a real field, but fails because this test never adds Stock to the data
    // model.
    for (const char* source :
         {"[Stock.Name", "[Missing.Name]", "[Stock.NoSuchField]", "NoPoint", "Stock.Name"}) {
        SCOPED_TRACE(source);
        // errorOf returns an empty string when nothing is thrown, so any text here means a
        // HostError.
        EXPECT_NE(errorOf([&] { list.setDataSource(source); }), "");
        EXPECT_EQ(list.items(), foods);
        EXPECT_EQ(list.dataSource(), "");
    }
    EXPECT_THAT(errorOf([&] { list.setDataSource("[Stock.Name"); }), HasSubstr("lacks its closing bracket"));

    Field& unbound = form.create(ObjectTool::FieldTool, 0, 0, 10, 10, *page1);
    EXPECT_NE(errorOf([&] { unbound.setFieldName("Stock.DB.Name"); }), "")
        << "Stock is not in the data model";
    EXPECT_EQ(unbound.fieldName(), "");
    TCursor cursor(data);
    cursor.open("Stock");
    EXPECT_EQ(errorOf([&] { unbound.reSync(cursor); }), "reSync: #FIELD10 is not bound to a table field");
    EXPECT_FALSE(form.IsTable("Missing"));
    EXPECT_TRUE(form.IsTable("Stock"));
}

} // namespace
} // namespace ddl::test
