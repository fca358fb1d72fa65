// The data directory under fire, as a user meets it: the program killed at random moments while
// it makes the table and at writes that grow it, and table files that are damaged, foreign, of
// another kind or out of reach, and several programs at once on one data directory. Sections:
// helpers; kills during the table's creation; kills at writes that grow the table file; several
// programs on one data directory; hostile table files.

#include "app/Session.h"
#include "data/SourceTable.h"
#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "tests/app/ScriptRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ddl::test {
namespace {

using nlohmann::json;
using std::chrono::steady_clock;
namespace fs = std::filesystem;

// ---- Helpers ---------------------------------------------------------------------------

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything in a directory, recursively, as one text: each entry's name, kind, mode bits and
// content (a file's bytes, a link's target), so that two snapshots differ when anything did.
std::string snapshot(const fs::path& directory) {
    std::string text;
    std::vector<fs::path> entries;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(directory, error))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        struct stat info {};
        if (::lstat(entry.c_str(), &info) != 0)
            continue;
        text += fs::relative(entry, directory).string() + " mode " + std::to_string(info.st_mode) + ": ";
        if (S_ISREG(info.st_mode))
            text += bytesOf(entry);
        else if (S_ISLNK(info.st_mode))
            text += fs::read_symlink(entry).string();
        text += "\n";
    }
    return text;
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Load1 as the script driver prints it after a sound opening.
const json& seededTable() {
    static const json table = json::parse(R"({"table": "Load1", "fields": ["Key", "Field 1", "Field 2"],
        "records": [["00001", "West", "874.00"], ["00002", "West", "328.50"], ["00003", "West", "17.01"],
                    ["00004", "West", "4.00"], ["00005", "West", "22.40"], ["00006", "West", "8.00"],
                    ["00007", "East", "100.10"], ["00008", "East", "12.22"], ["00009", "East", "450.00"],
                    ["00010", "Mid", "450.00"]]})");
    return table;
}

// ---- Kills during the table's creation -------------------------------------------------

constexpr std::string_view stagingPrefix = ".ddl-build-";

// Watches a directory for new names.
class CreationWatch {
public:
    explicit CreationWatch(const fs::path& directory) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, directory.c_str(), IN_CREATE);
    }
    ~CreationWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    // Waits until a name beginning with `prefix` appears; false when none did in time.
    bool waitFor(std::string_view prefix, std::chrono::milliseconds timeout) {
        const auto deadline = steady_clock::now() + timeout;
        alignas(inotify_event) char buffer[4096];
        while (steady_clock::now() < deadline) {
            pollfd ready{m_fd, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
            if (::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 1))) <= 0)
                continue;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name).starts_with(prefix))
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int m_fd;
};

class KilledCreationTest : public ::testing::Test {
protected:
    // A process that opens the form on `m_data` as the program starts: its private directory,
    // the data services, and the form's open method, which makes Load1. (The pages, which the
    // program builds before, play no part in it and are left out to keep the loop quick.)
    pid_t startOpening() const {
        const pid_t child = ::fork();
        if (child == 0) {
            int code = 0;
            try {
                PrivateDirectory privateDirectory;
                DataServices data(m_data, privateDirectory.path());
                Form form("DropDownList", data);
                attachSourceTable(form);
                form.open();
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        return child;
    }

    void freshDataDirectory() const {
        fs::remove_all(m_data);
        fs::create_directory(m_data);
    }

    TempDir m_root;
    const fs::path m_data = m_root.path() / "data";
    const fs::path m_tmp = m_root.path() / "tmp";
    const fs::path m_checkPrivate = m_root.path() / "check";
    // Made before TMPDIR points there: the private directories of the runs, the killed ones'
    // included, land in m_tmp.
    const bool m_made = fs::create_directory(m_tmp) && fs::create_directory(m_checkPrivate);
    ScopedVariable m_tmpdir{"TMPDIR", m_tmp.string()};
};

// 200 SIGKILLs at random moments of the table's creation. Afterwards the table is absent or
// whole, the next run works, and once the killed build's file is stale nothing stray remains:
// no staging file, no journal, no private directory.
TEST_F(KilledCreationTest, TwoHundredKillsLeaveNoBrokenTableAndNothingStray) {
    // How long the creation takes here, from its staging file to the published table.
    std::vector<steady_clock::duration> creations;
    for (int run = 0; run < 3; ++run) {
        freshDataDirectory();
        CreationWatch staging(m_data);
        CreationWatch published(m_data);
        const pid_t child = startOpening();
        ASSERT_TRUE(staging.waitFor(stagingPrefix, std::chrono::seconds(30)));
        const auto begun = steady_clock::now();
        ASSERT_TRUE(published.waitFor("Load1.DB", std::chrono::seconds(30)));
        creations.push_back(steady_clock::now() - begun);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::sort(creations.begin(), creations.end());
    // A fifth of the kills land after the publication, when the opening is done or ending.
    const auto window = creations[1] * 6 / 5;

    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    int absent = 0, whole = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        freshDataDirectory();
        const auto delay = std::chrono::duration_cast<steady_clock::duration>(window * share(random));
        {
            CreationWatch staging(m_data);
            const pid_t child = startOpening();
            ASSERT_TRUE(staging.waitFor(stagingPrefix, std::chrono::seconds(30)));
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
        }

        bool published = false;
        {
            DataServices services(m_data, m_checkPrivate);
            published = services.IsTable("Load1");
            if (published) {
                EXPECT_EQ(services.fieldValues("Load1", "Key").size(), 10u) << "a table that is not whole";
                TCursor tc(services);
                tc.open("Load1");
                for (const char* index : {"Field_1_Index", "Field_2_Index"}) {
                    tc.switchIndex(index);
                    int records = 0;
                    tc.scan([&] { ++records; });
                    EXPECT_EQ(records, 10) << index;
                }
            }
        }
        (published ? whole : absent) += 1;

        // Later, when the killed build's file is a minute old, the next run comes.
        for (const std::string& name : namesIn(m_data))
            if (name.starts_with(stagingPrefix))
                fs::last_write_time(m_data / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
        const ScriptResult next = runScript(m_data, "table Load1\n");
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.lines, std::vector<json>{seededTable()});

        EXPECT_EQ(namesIn(m_data), std::vector<std::string>{"Load1.DB"});
        EXPECT_EQ(namesIn(m_tmp), std::vector<std::string>{}) << "a private directory was left";
        if (HasFailure())
            break;
    }
    std::cout << "kills before the table was published: " << absent << ", after: " << whole << "\n";
    // Both sides of the publication were reached, or the loop tested less than it claims.
    EXPECT_GT(absent, 0);
    EXPECT_GT(whole, 0);
}

// The state a kill leaves between the table's publication and the removal of its staging file:
// both names for one file, and no process holding its lock. Once that file is stale, the next
// opening of the data directory removes it though the table exists (once only a build did).
TEST_F(KilledCreationTest, AStaleStagingFileIsRemovedOnceTheTableExists) {
    freshDataDirectory();
    ASSERT_EQ(runScript(m_data, "").status, 0);
    const fs::path staging = m_data / ".ddl-build-Load1-Ab12Cd";
    fs::create_hard_link(m_data / "Load1.DB", staging);
    fs::last_write_time(staging, fs::file_time_type::clock::now() - std::chrono::hours(1));

    const ScriptResult next = runScript(m_data, "table Load1\n");

    EXPECT_EQ(next.lines, std::vector<json>{seededTable()});
    EXPECT_EQ(namesIn(m_data), std::vector<std::string>{"Load1.DB"});
}

// ---- Kills at writes that grow the table file -------------------------------------------

// The program run on `data` with `script`, every file it writes limited to `limit` bytes (as
// `ulimit -f` limits them): its first write past the limit kills it with SIGXFSZ, wherever that
// write falls (the journal, a new page at the table file's end, a page torn after its first
// bytes, a page rewritten in place past the limit). True when that is how it ended.
bool killedAtTheLimit(const fs::path& data, const fs::path& script, const fs::path& tmp, rlim_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit files{limit, limit};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &files);
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, SIG_DFL);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execl(DDL_TEST_PROGRAM, DDL_TEST_PROGRAM, "--data-dir", data.c_str(), "--script", script.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Regression: a kill at a write that grew Load1.DB left the header saying more pages than the
// file had, beside the journal that would have put it back; the size was checked before sqlite
// could roll the journal back, so every later run, Restore included, said the table file was
// truncated. Now each kill leaves the table with a prefix of the records added, whole, and the
// next run reads it, adds to it and restores it.
// The same directories as the kills during the creation.
class KilledWriteTest : public KilledCreationTest {};

TEST_F(KilledWriteTest, AKillAtAWriteThatGrowsTheTableFileLosesNothingAndLocksNothing) {
    freshDataDirectory();
    ASSERT_EQ(runScript(m_data, "").status, 0);
    const std::string sound = bytesOf(m_data / "Load1.DB");
    const auto size = static_cast<rlim_t>(sound.size());
    const fs::path script = m_root.path() / "adds.script";
    {
        std::ofstream adds(script);
        for (int n = 1; n <= 400; ++n)
            adds << "addrecord A" << std::setw(4) << std::setfill('0') << n << "|West|" << n << "\n";
    }
    struct Row {
        const char* where;
        rlim_t limit;
        // The file made read-only before the next run, which then cannot roll the change back.
        bool readOnlyFirst = false;
    };
    const std::array rows = {
        Row{"the journal's header", 256},
        Row{"the journal's first page", 2000},
        Row{"a page rewritten in place", size - 4096 + 512},
        Row{"the first page past the end", size, true},
        Row{"a new page torn after its first bytes", size + 100},
        Row{"the second page past the end", size + 4096},
        Row{"a later page, torn", size + 3 * 4096 + 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        freshDataDirectory();
        { std::ofstream(m_data / "Load1.DB", std::ios::binary) << sound; }
        ASSERT_TRUE(killedAtTheLimit(m_data, script, m_tmp, row.limit)) << "no write reached the limit";
        if (row.readOnlyFirst) {
            ::chmod((m_data / "Load1.DB").c_str(), 0444);
            const ScriptResult refused = runScript(m_data, "table Load1\n");
            ASSERT_EQ(refused.lines.size(), 1u);
            EXPECT_NE(refused.lines[0]
                          .value("error", std::string())
                          .find("a change to the table file was cut short"),
                      std::string::npos)
                << refused.lines[0].dump();
            ::chmod((m_data / "Load1.DB").c_str(), 0644);
        }

        const ScriptResult after = runScript(m_data, "table Load1\n");
        ASSERT_EQ(after.status, 0) << (after.lines.empty() ? std::string() : after.lines[0].dump());
        ASSERT_EQ(after.lines.size(), 1u);
        const json& records = after.lines[0]["records"];
        ASSERT_GE(records.size(), 10u);
        EXPECT_EQ(json(std::vector<json>(records.begin(), records.begin() + 10)), seededTable()["records"]);
        for (std::size_t i = 10; i < records.size(); ++i) {
            const int n = static_cast<int>(i) - 9;
            std::ostringstream key;
            key << "A" << std::setw(4) << std::setfill('0') << n;
            EXPECT_EQ(records[i],
                      json::parse("[\"" + key.str() + "\", \"West\", \"" + std::to_string(n) + ".00\"]"))
                << "the records added are not a whole prefix of the script's";
        }

        const ScriptResult more = runScript(m_data, "addrecord B0001|East|2\ntable Load1\n");
        ASSERT_EQ(more.status, 0) << more.lines[0].dump();
        EXPECT_EQ(more.lines.back()["records"].size(), records.size() + 1);
        const ScriptResult restored = runScript(m_data, "restore\ntable Load1\n");
        EXPECT_EQ(restored.status, 0);
        EXPECT_EQ(restored.lines, std::vector<json>{seededTable()});
        if (HasFailure())
            break;
    }
}

// ---- Several programs on one data directory ---------------------------------------------

// Regression: Restore renamed the new file over the old one while other programs held the old
// one open; one of them could take the new file's live journal for its own, play it back into
// the old file and delete it, so that edits said "disk I/O error" though they were stored, and
// a torn table was shown. Now the restorer writes the new table into the file itself: every
// edit of the others is stored and says so, every table shown is whole, and what the last
// restore left is the sample records and, of each editor, the adds that came after it.
TEST_F(KilledWriteTest, EditorsBesideARestorerStoreEveryEditAndSeeWholeTables) {
    freshDataDirectory();
    ASSERT_EQ(runScript(m_data, "").status, 0);
    constexpr int editors = 5;
    constexpr int addsEach = 100;
    const auto keyOf = [](int editor, int n) {
        std::ostringstream key;
        key << static_cast<char>('A' + editor) << std::setw(4) << std::setfill('0') << n;
        return key.str();
    };
    std::vector<fs::path> outputs;
    std::vector<pid_t> children;
    const auto start = [&](const std::string& name, const std::string& script) {
        const fs::path file = m_root.path() / (name + ".script");
        std::ofstream(file) << script;
        outputs.push_back(m_root.path() / (name + ".out"));
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("TMPDIR", m_tmp.c_str(), 1);
            const int out = ::open(outputs.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::execl(DDL_TEST_PROGRAM, DDL_TEST_PROGRAM, "--data-dir", m_data.c_str(), "--script",
                    file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(child);
    };
    std::string restores;
    for (int n = 0; n < 30; ++n)
        restores += "restore\n";
    start("restorer", restores);
    for (int editor = 0; editor < editors; ++editor) {
        std::string adds;
        for (int n = 1; n <= addsEach; ++n) {
            adds += "addrecord " + keyOf(editor, n) + "|West|" + std::to_string(n) + "\n";
            if (n % 10 == 0)
                adds += "table Load1\n";
        }
        start("editor" + std::to_string(editor), adds);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    const json& seed = seededTable()["records"];
    const auto whole = [&](const json& records) {
        return records.size() >= seed.size() &&
               json(std::vector<json>(records.begin(), records.begin() + 10)) == seed;
    };
    for (const fs::path& output : outputs)
        for (const json& line : parseLines(bytesOf(output))) {
            EXPECT_FALSE(line.contains("error")) << output.filename() << ": " << line.dump();
            if (line.contains("records")) {
                EXPECT_TRUE(whole(line["records"])) << output.filename() << ": " << line.dump();
            }
        }
    const ScriptResult last = runScript(m_data, "table Load1\n");
    ASSERT_EQ(last.status, 0);
    const json& records = last.lines.at(0)["records"];
    ASSERT_TRUE(whole(records)) << records.dump();
    // Each editor's adds stored after the last restore: the end of its sequence, none missing.
    std::vector<std::vector<std::string>> kept(editors);
    for (std::size_t i = seed.size(); i < records.size(); ++i) {
        const std::string key = records[i][0];
        kept.at(static_cast<std::size_t>(key[0] - 'A')).push_back(key);
    }
    for (int editor = 0; editor < editors; ++editor) {
        const auto& keys = kept[static_cast<std::size_t>(editor)];
        std::cout << "editor " << editor << ": " << keys.size() << " adds after the last restore\n";
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(keys[i], keyOf(editor, addsEach - static_cast<int>(keys.size() - i) + 1))
                << "editor " << editor;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((m_data / "Load1.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    EXPECT_EQ(namesIn(m_data), std::vector<std::string>{"Load1.DB"});
}

// ---- Hostile table files ---------------------------------------------------------------

constexpr uid_t nobody = 65534;

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// True when a user other than the owner can reach `path`: every directory above it lets
// others pass, and it lets them in (a directory) or run it (a program).
bool reachableByOthers(const fs::path& path) {
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        if (at == at.root_path())
            break;
    }
    return true;
}

// What the program did with a script.
struct Outcome {
    int status = -1;
    std::vector<json> lines;
    std::string err;
    std::vector<std::string> listing; // of the data directory when the program had ended
};

// How the program is run: by whom, and where.
enum class User { Me, Ordinary };
enum class Disk { Plain, SmallAndFull };

class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_data);
        fs::create_directories(m_elsewhere);
        fs::create_directories(m_tmp);
        fs::create_directories(m_io);
        // One sound table, as a first run leaves it, to damage in each case.
        {
            TempDir first;
            ASSERT_EQ(runScript(first.path(), "").status, 0);
            m_sound = bytesOf(first.path() / "Load1.DB");
        }
        ASSERT_GT(m_sound.size(), 3 * 4096u);
    }

    // Runs the program on `m_data` with `script` on its standard input, TMPDIR `tmp`; as an
    // ordinary user when asked (so that mode bits bind; "nobody" when this runs as root), and
    // with the data directory on a small full tmpfs when asked. nullopt when that cannot be
    // had here.
    std::optional<Outcome> run(const std::string& script, User user, Disk disk, const fs::path& tmp) {
        std::ofstream(m_io / "script") << script;
        const fs::path data = disk == Disk::SmallAndFull ? m_disk / "data" : m_data;
        if (disk == Disk::SmallAndFull)
            fs::create_directories(m_disk);
        if (user == User::Ordinary && ::geteuid() == 0) {
            if (!reachableByOthers(m_root.path().parent_path()) || !reachableByOthers(DDL_TEST_PROGRAM) ||
                ::lchown(m_root.path().c_str(), nobody, nobody) != 0)
                return std::nullopt;
            for (const auto& entry : fs::recursive_directory_iterator(m_root.path()))
                if (::lchown(entry.path().c_str(), nobody, nobody) != 0)
                    return std::nullopt;
        }
        const std::string command =
            quoted(DDL_TEST_PROGRAM) + " --data-dir " + quoted(data.string()) + " --script - <" +
            quoted((m_io / "script").string()) + " >" + quoted((m_io / "out").string()) + " 2>" +
            quoted((m_io / "err").string()) + "; status=$?; ls -A " + quoted(data.string()) + " >" +
            quoted((m_io / "listing").string()) + " 2>/dev/null; exit $status";
        const pid_t child = ::fork();
        if (child < 0)
            return std::nullopt;
        if (child == 0) {
            ::setpgid(0, 0);
            constexpr int cannot = 77;
            if (disk == Disk::SmallAndFull) {
                // A mount of this process's own, gone when it ends.
                if (::unshare(CLONE_NEWNS) != 0 ||
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", m_disk.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
                    ::_exit(cannot);
                fs::create_directory(data);
                std::ofstream filler(m_disk / "filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                    filler.flush();
            }
            if (user == User::Ordinary && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(cannot);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(cannot);
        }
        int status = 0;
        const auto deadline = steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (steady_clock::now() > deadline) {
                ::kill(-child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << "the program hung";
                return Outcome{};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
            return std::nullopt;
        Outcome outcome;
        outcome.status = WEXITSTATUS(status);
        outcome.lines = parseLines(bytesOf(m_io / "out"));
        outcome.err = bytesOf(m_io / "err");
        std::istringstream listing(bytesOf(m_io / "listing"));
        for (std::string name; std::getline(listing, name);)
            outcome.listing.push_back(name);
        return outcome;
    }

    TempDir m_root;
    const fs::path m_data = m_root.path() / "data";
    const fs::path m_elsewhere = m_root.path() / "elsewhere";
    const fs::path m_tmp = m_root.path() / "tmp";
    const fs::path m_io = m_root.path() / "io";
    const fs::path m_disk = m_root.path() / "disk";
    std::string m_sound;
};

// What a user sees of a table file that cannot be used: the opening leaves it alone (it is a
// table's name taken), pressing "Load from table" shows a box titled "Error" naming the table
// and the fault, `table Load1` is an error line naming it too; the form goes on, and the file
// and everything beside it stay byte for byte as they were.
TEST_F(HostileFilesTest, EachIsReportedNamingTheTableAndLeftAsItWas) {
    struct Row {
        const char* what;
        std::function<void()> make;
        const char* mentions;
        User user = User::Me;
    };
    const fs::path table = m_data / "Load1.DB";
    auto write = [table](const std::string& bytes) { std::ofstream(table, std::ios::binary) << bytes; };
    const std::vector<Row> rows{
        {"truncated", [&] { write(m_sound.substr(0, 5000)); }, "truncated"},
        {"truncated at a page", [&] { write(m_sound.substr(0, 2 * 4096)); }, "truncated"},
        {"random bytes",
         [&] {
             std::mt19937 random(7);
             std::string bytes(16 * 1024, '\0');
             for (char& byte : bytes)
                 byte = static_cast<char>(random());
             write(bytes);
         },
         "not a table file"},
        {"random bytes after a sound header",
         [&] {
             std::mt19937 random(11);
             std::string bytes = m_sound;
             for (std::size_t i = 100; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(random());
             write(bytes);
         },
         "Load1"},
        {"another program's database",
         [&] {
             sqlite3* db = nullptr;
             sqlite3_open(table.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE records (x); INSERT INTO records VALUES (1)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         "not a table of this program"},
        {"zero length", [&] { write(""); }, "not a table file"},
        {"a directory", [&] { fs::create_directory(table); }, "not a table file"},
        {"a FIFO", [&] { ::mkfifo(table.c_str(), 0644); }, "not a table file"},
        {"a symbolic link to a sound table",
         [&] {
             std::ofstream(m_elsewhere / "Load1.DB", std::ios::binary) << m_sound;
             fs::create_symlink(m_elsewhere / "Load1.DB", table);
         },
         "symbolic link"},
        {"unreadable",
         [&] {
             write(m_sound);
             ::chmod(table.c_str(), 0);
         },
         "cannot be read", User::Ordinary},
        // Once only "cannot be opened".
        {"a symbolic link in place of its journal",
         [&] {
             write(m_sound);
             std::ofstream(m_elsewhere / "target") << "a file of the user's";
             fs::create_symlink(m_elsewhere / "target", m_data / "Load1.DB-journal");
         },
         "the journal \"Load1.DB-journal\" beside \"Load1.DB\" is a symbolic link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(m_data);
        fs::remove_all(m_elsewhere);
        fs::create_directory(m_data);
        fs::create_directory(m_elsewhere);
        row.make();
        const std::string before = snapshot(m_data) + snapshot(m_elsewhere);

        const auto outcome = run("press #BUTTON5\ntable Load1\n", row.user, Disk::Plain, m_tmp);
        if (!outcome) {
            std::cout << row.what << ": skipped, no ordinary user to run as\n";
            continue;
        }

        EXPECT_EQ(outcome->status, 2) << outcome->err;
        ASSERT_EQ(outcome->lines.size(), 2u) << outcome->err;
        const json& box = outcome->lines[0];
        EXPECT_EQ(box.value("/dialog/title"_json_pointer, std::string()), "Error") << box.dump();
        const std::string text = box.value("/dialog/text"_json_pointer, std::string());
        EXPECT_NE(text.find("Load1"), std::string::npos) << text;
        EXPECT_NE(text.find(row.mentions), std::string::npos) << text;
        const std::string error = outcome->lines[1].value("error", std::string());
        EXPECT_NE(error.find("Load1"), std::string::npos) << outcome->lines[1].dump();
        EXPECT_EQ(snapshot(m_data) + snapshot(m_elsewhere), before) << "something was written";
        EXPECT_TRUE(namesIn(m_tmp).empty()) << "a private directory was left";
    }
}

// Where nothing stored is at fault but the program cannot write: a table file without write
// permission is read as it is; a table that cannot be made (a read-only data directory, a full
// disk) is an error naming the table that leaves nothing behind; a temporary directory that
// cannot be written stops the start, naming it, before any table is touched.
TEST_F(HostileFilesTest, WhereNothingCanBeWrittenTheTableIsReadOrNothingIsMade) {
    enum class Seen { TableRead, CannotMakeTable, CannotStart };
    struct Row {
        const char* what;
        std::function<void()> make;
        Seen seen;
        std::string mentions;
        User user = User::Me;
        Disk disk = Disk::Plain;
        bool unwritableTmp = false;
    };
    const fs::path table = m_data / "Load1.DB";
    auto sound = [&] { std::ofstream(table, std::ios::binary) << m_sound; };
    const fs::path lockedTmp = m_root.path() / "locked-tmp";
    const std::vector<Row> rows{
        {"read-only table file",
         [&] {
             sound();
             ::chmod(table.c_str(), 0444);
         },
         Seen::TableRead, ""},
        {"read-only data directory, no table yet", [&] { ::chmod(m_data.c_str(), 0555); },
         Seen::CannotMakeTable, m_data.string(), User::Ordinary},
        {"full disk, no table yet", [] {}, Seen::CannotMakeTable, "Load1", User::Me, Disk::SmallAndFull},
        {"unwritable TMPDIR",
         [&] {
             sound();
             fs::create_directory(lockedTmp);
             ::chmod(lockedTmp.c_str(), 0555);
         },
         Seen::CannotStart, lockedTmp.string(), User::Ordinary, Disk::Plain, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(m_data);
        fs::remove_all(lockedTmp);
        fs::create_directory(m_data);
        row.make();
        const std::string before = snapshot(m_data);

        const auto outcome =
            run("press #BUTTON5\ntable Load1\n", row.user, row.disk, row.unwritableTmp ? lockedTmp : m_tmp);
        ::chmod(m_data.c_str(), 0755);
        if (!outcome) {
            std::cout << row.what << ": skipped, it cannot be had here (an ordinary user, a mount)\n";
            continue;
        }
        std::string shown = outcome->err;
        for (const json& line : outcome->lines)
            shown += line.dump() + "\n";
        switch (row.seen) {
        case Seen::TableRead:
            EXPECT_EQ(outcome->status, 0) << shown;
            EXPECT_EQ(outcome->lines, std::vector<json>{seededTable()}) << shown;
            break;
        case Seen::CannotMakeTable: {
            EXPECT_EQ(outcome->status, 2) << shown;
            ASSERT_FALSE(outcome->lines.empty()) << shown;
            const json& box = outcome->lines[0];
            EXPECT_EQ(box.value("/dialog/title"_json_pointer, std::string()), "Error") << shown;
            EXPECT_NE(box.value("/dialog/text"_json_pointer, std::string()).find(row.mentions),
                      std::string::npos)
                << shown;
            EXPECT_TRUE(outcome->listing.empty())
                << "left in the data directory: " << outcome->listing.front();
            break;
        }
        case Seen::CannotStart:
            EXPECT_EQ(outcome->status, 1) << shown;
            EXPECT_TRUE(outcome->lines.empty()) << shown;
            EXPECT_NE(outcome->err.find(row.mentions), std::string::npos) << shown;
            break;
        }
        if (row.disk == Disk::Plain) {
            EXPECT_EQ(snapshot(m_data), before) << "something was written";
        }
        EXPECT_TRUE(namesIn(m_tmp).empty()) << "a private directory was left";
    }
}

// Regression: a "samples" or "samples/1000" that was a symbolic link led the sample's build (100 MB
// for the million) and Restore to write wherever it pointed. Each is refused, naming it, as a
// table file that is a link is, and nothing is written where it leads.
TEST_F(HostileFilesTest, ALinkedSampleDirectoryIsRefusedAndWhereItLeadsIsLeftAsItWas) {
    for (const char* linked : {"samples", "samples/1000"}) {
        SCOPED_TRACE(linked);
        fs::remove_all(m_data);
        fs::remove_all(m_elsewhere);
        fs::create_directories(m_data / "samples");
        fs::create_directories(m_elsewhere);
        fs::remove(m_data / linked);
        fs::create_directory_symlink(m_elsewhere, m_data / linked);

        const ScriptResult moved = runScript(m_data, "sample 1000\npress #BUTTON5\n");
        ASSERT_FALSE(moved.lines.empty());
        const std::string error = moved.lines[0].value("error", std::string());
        EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << moved.lines[0].dump();
        EXPECT_NE(error.find(linked), std::string::npos) << error;
        EXPECT_TRUE(namesIn(m_elsewhere).empty());
    }

    // Put in place of the sample directory after the form moved there: Restore is refused.
    fs::remove_all(m_data);
    fs::remove_all(m_elsewhere);
    Session session(m_data);
    session.open();
    ASSERT_TRUE(session.useSample(1000));
    fs::rename(m_data / "samples" / "1000", m_elsewhere);
    fs::create_directory_symlink(m_elsewhere, m_data / "samples" / "1000");
    const std::string before = snapshot(m_elsewhere);
    try {
        session.restoreSampleData();
        ADD_FAILURE() << "restored through a link";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("is a symbolic link"), std::string::npos) << error.what();
    }
    EXPECT_EQ(snapshot(m_elsewhere), before);
}

// Regression: the error of a table that cannot be made in a read-only data directory named the
// directory ("TableBuild: cannot make a file in …") but not the table the form was making.
TEST_F(HostileFilesTest, ATableThatCannotBeMadeInAReadOnlyDirectoryIsNamed) {
    ::chmod(m_data.c_str(), 0555);
    const auto outcome = run("", User::Ordinary, Disk::Plain, m_tmp);
    ::chmod(m_data.c_str(), 0755);
    if (!outcome)
        GTEST_SKIP() << "no ordinary user to run as";
    ASSERT_EQ(outcome->lines.size(), 1u);
    const std::string text = outcome->lines[0].value("/dialog/text"_json_pointer, std::string());
    EXPECT_NE(text.find("Load1"), std::string::npos) << text;
    EXPECT_NE(text.find(m_data.string()), std::string::npos) << text;
}

} // namespace
} // namespace ddl::test
