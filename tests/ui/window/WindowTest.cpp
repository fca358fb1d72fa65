// The window's event loop: it ends when the system asks the program to end, as it does when
// the window closes, so that the program can clean up after itself.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/window/Window.h"

#include <array>
#include <csignal>

namespace ddl::test {
namespace {

using WindowLoop = WindowTest;

TEST_F(WindowLoop, EndsOnTheSignalsThatAskAProgramToEnd) {
    struct Row {
        int signal;
        bool duringABox; // the signal comes while a box holds its own loop
    };
    constexpr std::array rows{Row{SIGTERM, false}, Row{SIGINT, false}, Row{SIGHUP, false},
                              Row{SIGTERM, true}};
    char name[] = "dropdownlist";
    char* argv[] = {name, nullptr};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signal);
        const int status = runWindow(form(), 1, argv, [&] {
            std::raise(row.signal);
            if (row.duringABox)
                form().msgInfo("Waiting", "for the signal");
        });
        EXPECT_EQ(status, 0);
    }
    // The program's own handling of the signals is back once the loop has ended.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A program started from the desktop's menu has no terminal: why it could not start comes up
// in a box with the critical icon.
TEST_F(WindowLoop, AFailedStartSaysWhyInACriticalBox) {
    showCannotStart("data directory: cannot make \"/nowhere\": Permission denied");
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].name, "DropDownList");
    EXPECT_EQ(m_boxes->boxes()[0].detail,
              "DropDownList could not start: data directory: cannot make \"/nowhere\": Permission denied");
    EXPECT_EQ(m_boxes->icons(), std::vector{QMessageBox::Critical});
}

} // namespace
} // namespace ddl::test
