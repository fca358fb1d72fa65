#pragma once

// The host's data services: tables in a working directory, maintained case-insensitive
// indexes, query-by-example texts answered in a private directory, and the form's data model.
//
// Table references: a bare name ("Load1"), a name with its extension ("Load1.DB"), or a name
// in the private directory (":PRIV:Answer"). Every name is validated before any file is
// touched; a bad name is a HostError naming it.

#include "host/data/BuildProgress.h"
#include "host/data/DataActivity.h"
#include "host/data/Table.h"
#include "host/data/Value.h"
#include "host/text/CallSite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class DataModel;
class Storage;

// A field named with its table: "Load1.Field 1", "Load1.DB.Field 2", ":PRIV:Answer.Field 1".
struct FieldReference {
    std::string table;
    std::string field;
};
// Splits such a text into table and field (the ".DB" extension stays with the table); a text
// without both parts is a HostError naming it.
FieldReference splitFieldReference(std::string_view text);

class DataServices {
public:
    // `workingDirectory` holds the tables; it is created when missing. `privateDirectory`
    // holds the query answer (alias ":PRIV:"); its lifetime is the caller's.
    DataServices(std::filesystem::path workingDirectory, std::filesystem::path privateDirectory);
    ~DataServices();
    DataServices(const DataServices&) = delete;
    DataServices& operator=(const DataServices&) = delete;

    // Moves the services to another working directory (created when missing): every table
    // named from now on is that directory's. The private directory and the answer in it stay;
    // cursors already open stay on the tables they opened. While a table of the working
    // directory is being built, or the data model holds a table, it is a HostError and the
    // services stay where they are.
    void setWorkingDirectory(std::filesystem::path directory);
    const std::filesystem::path& workingDirectory() const;

    // True when the table exists (a bad name is still a HostError).
    bool IsTable(std::string_view tableRef);

    // CREATE … WITH … KEY … ENDCREATE: a new, empty table. An existing table of that name is
    // a HostError and is left as it was.
    Table createTable(std::string_view tableRef, std::vector<FieldSpec> fields, std::string_view keyField,
                      CallSite where = CallSite::current());

    // An existing table's fields with their type codes, its key and its secondary indexes.
    Table describeTable(std::string_view tableRef);

    // Which state of a table a reader finds now: it moves with every write to the table, by
    // this program or any other, and when another file is put in its place. While it stays the
    // same, what was read from the table still holds; a view compares it before trusting what
    // it shows. Reads no record.
    struct TableVersion {
        std::uint64_t file = 0;
        std::uint32_t changes = 0;
        bool operator==(const TableVersion&) const = default;
    };
    TableVersion tableVersion(std::string_view tableRef);

    // INDEX … MAINTAINED CASEINSENSITIVE ON field TO indexName ENDINDEX.
    void createIndex(std::string_view tableRef, std::string_view field, std::string_view indexName,
                     CallSite where = CallSite::current());

    // Runs a query-by-example text; the answer replaces the table Answer of the private
    // directory. A malformed text is a HostError naming the line, and the previous answer
    // stays as it was.
    void executeQBEString(std::string_view queryText);

    // The values of one field of a table, in key order, as `String` gives them. Serves the
    // bracketed data sources "[Load1.Field 1]" and "[:PRIV:Answer.Field 1]".
    std::vector<std::string> fieldValues(std::string_view tableRef, std::string_view field);
    // The same values handed to `take` one at a time, each valid until it returns: for a caller
    // that packs them where it keeps them, with no string of its own per value.
    void eachFieldValue(std::string_view tableRef, std::string_view field,
                        const std::function<void(std::string_view)>& take);

    // All records of a table in key order, values as `String` gives them, and its field
    // names: for the script driver's `table` command.
    struct Dump {
        std::vector<std::string> fields;
        std::vector<std::vector<std::string>> records;
    };
    Dump dump(std::string_view tableRef);

    DataModel& dataModel();

    // Who is told of each cursor and table-building operation (nullptr: nobody). The form sets
    // itself for the length of a user action.
    void setObserver(DataObserver* observer) { m_observer = observer; }
    DataObserver* observer() const { return m_observer; }

    // Records read out of tables since the services opened: each record a scan visits, a record
    // read at a cursor's position, each value a data source takes. A query's own reading, inside
    // the storage engine, is not counted; its answer is, when a data source reads it.
    std::int64_t rowsRead() const { return m_rowsRead; }

    // The scan under way (the innermost, when one runs inside another's body): the number of
    // the record it is on, and how many it visits in all, counted when first asked (the table's
    // records, or those in the cursor's filter) and kept until it ends. Empty when no scan runs.
    // For whoever follows a long method (a window's progress); the count is not a row read.
    struct ScanProgress {
        std::int64_t record = 0;
        std::int64_t records = 0;
    };
    std::optional<ScanProgress> scanProgress();

private:
    // Cursors, the data model and table builds work on the storage engine itself.
    friend class TCursor;
    friend class DataModel;
    friend class TableBuild;
    void notify(DataOperation operation, std::string_view table, std::string_view detail, std::int64_t number,
                const CallSite& where) const;

    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<DataModel> m_model;
    DataObserver* m_observer = nullptr;
    std::int64_t m_rowsRead = 0;
    // The innermost scan under way, kept on the scan's own stack.
    struct ScanUnderWay;
    ScanUnderWay* m_scan = nullptr;
};

// Builds a new table aside and publishes it whole: until `publish`, the table is invisible to
// IsTable and to every other process, and when the build is dropped unpublished (an error, a
// kill) nothing of it remains. When another process published the same table first, `publish`
// keeps theirs and drops this one.
//
// `progress`, when given, hears how many records are stored in the new table so far, out of
// `expectedRecords`, and may stop the build (see BuildProgress.h).
//
// Published with Existing::Replace, the new table takes the place of one that exists: its
// contents are copied into that table's own file in one write under the file's exclusive lock
// (waiting, as a write does, for other programs' reads and edits to end), so that every reader
// finds the old table or the new one, never neither nor a mixture, and no name moves. Cursors
// on the old table, of this process or of any other program that holds the file open, read
// the new one from then on, and their edits go into it. The old table must open as a sound
// table of this program, be writable and have no edit or scan under way in this process; else
// publishing fails and the old table stays as it was. A stop heard during the copy leaves the
// old table too.
class TableBuild {
public:
    enum class Existing { Keep, Replace };

    TableBuild(DataServices& data, std::string_view tableRef, CallSite where = CallSite::current());
    TableBuild(DataServices& data, std::string_view tableRef, BuildProgress progress,
               std::int64_t expectedRecords, CallSite where = CallSite::current());
    ~TableBuild();
    TableBuild(const TableBuild&) = delete;
    TableBuild& operator=(const TableBuild&) = delete;

    void publish(CallSite where = CallSite::current()) { publish(Existing::Keep, where); }
    void publish(Existing existing, CallSite where = CallSite::current());

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace ddl
