// Moving between the pages with the page buttons, as the user does.

#include "form/DropDownListForm.h"
#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ddl {
namespace {

class NavigationTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    DataServices m_data{m_dir.path() / "work", m_dir.path() / "priv"};
    Form m_form{"DropDownList", m_data};

    void SetUp() override {
        buildDropDownList(m_form);
        m_form.open();
    }
    void press(std::string_view button) { m_form.click(button); }
};

TEST_F(NavigationTest, TheFormOpensOnPageOne) {
    EXPECT_EQ(m_form.shownPage().name(), "Page1_Loading");
    EXPECT_EQ(m_form.shownPage().title(), "Drop-Down Lists: Loading");
}

TEST_F(NavigationTest, PageButtonsLeadRoundAndBack) {
    struct Step {
        std::string_view button;
        std::string_view page;
        std::string_view title;
    };
    constexpr std::array<Step, 4> steps{{
        {"#BUTTON94", "Page2_Uses", "Drop-Down Lists: Using"},
        {"#BUTTON38", "Page3_ValChecks", "Drop-Down Lists: ValChecks"},
        {"#BUTTON86", "Page2_Uses", "Drop-Down Lists: Using"},
        {"#BUTTON99", "Page1_Loading", "Drop-Down Lists: Loading"},
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.button));
        press(step.button);
        EXPECT_EQ(m_form.shownPage().name(), step.page);
        EXPECT_EQ(m_form.shownPage().title(), step.title);
    }
}

// After a page button nothing has focus; Shift+Tab then goes to the page's last object (its
// last page button), as Tab goes to its first field. Regression: Shift+Tab from nothing once
// landed on the first.
TEST_F(NavigationTest, AfterAPageButtonShiftTabGoesToTheLastObjectAndTabToTheFirst) {
    struct Step {
        std::string_view button;
        std::string_view first;
        std::string_view last;
    };
    constexpr std::array<Step, 4> steps{{
        {"#BUTTON94", "useDropDownField10", "#BUTTON99"},
        {"#BUTTON38", "checkDropDownField13", "#BUTTON86"},
        {"#BUTTON86", "useDropDownField10", "#BUTTON99"},
        {"#BUTTON99", "loadDropDownField1", "#BUTTON94"},
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.button));
        press(step.button);
        ASSERT_EQ(m_form.focusedObject(), nullptr);
        m_form.backTab();
        ASSERT_NE(m_form.focusedObject(), nullptr);
        EXPECT_EQ(m_form.focusedObject()->name(), step.last);
        m_form.tab();
        ASSERT_NE(m_form.focusedObject(), nullptr);
        EXPECT_EQ(m_form.focusedObject()->name(), step.first);
    }
}

TEST_F(NavigationTest, ListsAndFieldsKeepWhatTheyHoldAcrossPages) {
    // As a loading method writes a list: empty it, then walk one past the end and set values.
    List& loaded = m_form.list("loadDropDownList1");
    loaded.setCount(0);
    for (const char* item : {"East", "Mid"}) {
        loaded.setSelection(loaded.count() + 1);
        loaded.setValue(item);
    }
    m_form.field("checkTestValue13").setValue("Carrot");

    for (std::string_view button : {"#BUTTON94", "#BUTTON38", "#BUTTON86", "#BUTTON99"})
        press(button);

    ASSERT_EQ(m_form.shownPage().name(), "Page1_Loading");
    EXPECT_EQ(loaded.items(), (std::vector<std::string>{"East", "Mid"}));
    EXPECT_EQ(m_form.field("checkTestValue13").value(), "Carrot");
    EXPECT_EQ(m_form.list("useDropDownList9").count(), 10);
    EXPECT_EQ(m_form.list("checkDropDownList14").count(), 11);
}

} // namespace
} // namespace ddl
