// The form's open method, run through the form as the host runs it.

#include "data/SourceTable.h"
#include "host/data/internal/FaultInjection.h"
#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/TraceRecorder.h"
#include "tests/host/data/DataFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace ddl::test {
namespace {

// Opens the form on temporary directories and checks what the opening leaves behind: the files on
// disk, the Load1 table and its indexes, and the status line and boxes shown. SetUp joins the
// recorder and the open method to m_form before a test body runs, so what m_watcher holds comes
// from the opening under test. Where a test prepares the directory first, calls restart() or
// forks, it builds a separate Form on the services in use by then. The later tests break creation
// by a failed insertion, a kill and a race.
class SourceTableTest : public DataTest {
protected:
    Form m_form{"DropDownList", data()};
    // What the user sees of the opening: the status line's changes and any box.
    TraceRecorder m_watcher;

    void SetUp() override {
        m_form.setView(&m_watcher);
        attachSourceTable(m_form);
    }
    // Lists whatever is in the directory, staging files included. Directory order is unspecified,
    // so whole-list comparisons hold only because the tests expect at most one name.
    std::vector<std::string> workingFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_working.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(SourceTableTest, FirstOpeningCreatesLoad1WithItsIndexesAndTenRecords) {
    m_form.open();
    // The bare "message" is the status line being set to empty text once the table is built.
    EXPECT_EQ(m_watcher.lines(TraceKind::Message),
              (std::vector<std::string>{"message Creating source table", "message"}));
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(m_watcher.lines(TraceKind::Dialog).empty()) << m_watcher.lines(TraceKind::Dialog).front();
    EXPECT_EQ(workingFiles(), (std::vector<std::string>{"Load1.DB"}));
    const DataServices::Dump dump = data().dump("Load1");
    EXPECT_EQ(dump.fields, (std::vector<std::string>{"Key", "Field 1", "Field 2"}));
    std::vector<std::string> records;
    for (const auto& record : dump.records)
        records.push_back(record[0] + " " + record[1] + " " + record[2]);
    // Keys are zero-padded because they sort as text: "00010" comes after "00009", where "10"
    // would come before "9".
    EXPECT_EQ(records, (std::vector<std::string>{"00001 West 874.00", "00002 West 328.50", "00003 West 17.01",
                                                 "00004 West 4.00", "00005 West 22.40", "00006 West 8.00",
                                                 "00007 East 100.10", "00008 East 12.22", "00009 East 450.00",
                                                 "00010 Mid 450.00"}));
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_1_Index");
    EXPECT_EQ(scanned(tc, {"Field 1"}), (std::vector<std::string>{"East", "East", "East", "Mid", "West",
                                                                  "West", "West", "West", "West", "West"}));
    tc.switchIndex("Field_2_Index");
    // The order is by amount, not by text, which would put "100.10" before "12.22". The two 450.00
    // records, 00009 and 00010, both stay in the index.
    EXPECT_EQ(scanned(tc, {"Field 2"}),
              (std::vector<std::string>{"4.00", "8.00", "12.22", "17.01", "22.40", "100.10", "328.50",
                                        "450.00", "450.00", "874.00"}));
    expectHostError([&] { data().createTable("Load1", {{"Key", "A5"}}, "Key"); }, "exists");
}

TEST_F(SourceTableTest, PreFilterPassDoesNothingAtAll) {
    Event event(EventKind::Open, m_form);
    event.setPreFilter(true);
    // Called directly instead of through m_form.open(), because the test has to set the pre-filter
    // flag on the event itself. Even the clearing of the status line must not happen in this pass.
    openDropDownList(m_form, event);
    EXPECT_TRUE(m_watcher.lines(TraceKind::Message).empty());
    EXPECT_FALSE(data().IsTable("Load1"));
    EXPECT_TRUE(workingFiles().empty());
}

// Whatever table of that name is there, the opening leaves it exactly as it was.
TEST_F(SourceTableTest, ExistingTableIsLeftAloneAndOnlyTheStatusLineIsCleared) {
    struct Row {
        const char* what;
        std::function<void(DataServices&)> make;
    };
    const std::array<Row, 3> rows = {{
        {"empty, other fields",
         [](DataServices& data) {
             // The lower-case name counts as Load1, so the check for an existing table has to
             // ignore case.
             data.createTable("load1", {{"Name", "A20"}}, "Name");
         }},
        {"no indexes",
         [](DataServices& data) {
             data.createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
             TCursor tc(data);
             tc.open("Load1");
             tc.edit();
             tc.insertRecord();
             tc["Key"] = "00042";
             tc.endEdit();
         }},
        {"the seeded table", [](DataServices& data) { createLoad1(data); }},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one directory. Without this, the second row's createTable would meet the
        // first row's table and fail.
        for (const auto& entry : std::filesystem::directory_iterator(m_working.path()))
            std::filesystem::remove(entry.path());
        restart();
        row.make(data());
        const auto files = workingFiles();
        ASSERT_EQ(files.size(), 1u);
        // Comparing bytes also catches a table rewritten with equal records, which a comparison of
        // dumps would miss.
        const std::string before = fileBytes(m_working.path() / files.front());
        Form form("DropDownList", data());
        TraceRecorder watcher;
        form.setView(&watcher);
        attachSourceTable(form);
        form.open();
        EXPECT_EQ(watcher.lines(TraceKind::Message), (std::vector<std::string>{"message"}));
        EXPECT_TRUE(watcher.lines(TraceKind::Dialog).empty());
        EXPECT_EQ(workingFiles(), files);
        EXPECT_EQ(fileBytes(m_working.path() / files.front()), before);
    }
}

// A failure half-way leaves no table, so the next opening builds it whole.
TEST_F(SourceTableTest, FailedCreationLeavesNoTableAndTheNextOpeningBuildsItWhole) {
    faults::failInsertion(7);
    m_form.open();
    // The fault setting lives outside the fixture, so it is reset before the first ASSERT, which
    // can leave the test early. The second opening also needs all ten insertions to succeed.
    faults::failInsertion(0);
    ASSERT_EQ(m_watcher.lines(TraceKind::Dialog).size(), 1u);
    EXPECT_NE(m_watcher.lines(TraceKind::Dialog).front().find("Load1"), std::string::npos)
        << m_watcher.lines(TraceKind::Dialog).front();
    // The closing empty message is missing: the failure ends the method before the status line is
    // cleared.
    EXPECT_EQ(m_watcher.lines(TraceKind::Message),
              (std::vector<std::string>{"message Creating source table"}));
    EXPECT_FALSE(data().IsTable("Load1"));
    EXPECT_TRUE(workingFiles().empty()) << "the table built aside was thrown away";

    m_watcher.clear();
    m_form.open();
    EXPECT_EQ(m_watcher.lines(TraceKind::Message),
              (std::vector<std::string>{"message Creating source table", "message"}));
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
}

// A kill during creation leaves only a staging file, which no table name matches.
TEST_F(SourceTableTest, KilledCreationLeavesNoTable) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataServices services(m_working.path(), m_private.path());
        // While build is alive, the table created as Load1 is still staged. SIGKILL runs no
        // destructors, so build can neither finish the table nor remove it.
        TableBuild build(services, "Load1");
        services.createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
        TCursor tc(services);
        tc.open("Load1");
        tc.edit();
        tc.insertRecord();
        tc["Key"] = "00001";
        tc.endEdit();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended any other way never reached the kill, and the checks below would prove
    // nothing about it.
    ASSERT_TRUE(WIFSIGNALED(status));
    restart();
    EXPECT_FALSE(data().IsTable("Load1"));
    Form form("DropDownList", data());
    attachSourceTable(form);
    form.open();
    // Ten records, not one or eleven: the opening starts afresh and takes nothing from the killed
    // child's staged record.
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
}

// Eight programs opening the form at once on a new data directory, twenty times over.
TEST_F(SourceTableTest, EightProcessesOpeningAtOnceMakeOneTableOfTenRecords) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round needs a new directory, since only an opening that finds no table has to
        // create one.
        TempDir working;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::array<pid_t, 8> children{};
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                char start;
                // read blocks while any process holds the write end, which is why each child first
                // closes its own copy. End of file returns 0; a byte or an error gives exit code
                // 3.
                if (::read(go[0], &start, 1) != 0)
                    ::_exit(3);
                // Destructors run before _exit, so the child leaves no private directory.
                const bool whole = [&] {
                    // An exception must not leave the child's block, or the test framework could
                    // catch it and carry on with the tests in the child as well.
                    try {
                        TempDir priv;
                        DataServices services(working.path(), priv.path());
                        Form form("DropDownList", services);
                        TraceRecorder watcher;
                        form.setView(&watcher);
                        attachSourceTable(form);
                        form.open();
                        // A process that loses the race must see neither an error box nor a
                        // half-filled table.
                        return watcher.lines(TraceKind::Dialog).empty() &&
                               services.fieldValues("Load1", "Key").size() == 10;
                    } catch (...) {
                        return false;
                    }
                }();
                ::_exit(whole ? 0 : 1);
            }
        }
        ::close(go[0]);
        // All are waiting at the pipe; closing it lets them go at once.
        ::close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child killed by a signal has no exit status, so WIFEXITED is tested first.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process failed or saw an error";
        }
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(working.path()))
            files.push_back(entry.path().filename().string());
        // A staging file left by any of the eight would appear here as a second name.
        EXPECT_EQ(files, (std::vector<std::string>{"Load1.DB"}));
        DataServices services(working.path(), m_private.path());
        // Read through new services after all children have ended: a second process adding its
        // records would give more than ten.
        EXPECT_EQ(services.fieldValues("Load1", "Key").size(), 10u);
    }
}

} // namespace
} // namespace ddl::test
