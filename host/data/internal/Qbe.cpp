// Query-by-example texts. Sections: reading a text; running it.

#include "host/data/internal/Qbe.h"

#include "host/data/internal/Failure.h"
#include "host/data/internal/Schema.h"
#include "host/data/internal/StagingFile.h"
#include "host/data/internal/Storage.h"
#include "host/text/Text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <variant>

namespace ddl {

// ---- Reading a text ----------------------------------------------------------------------

namespace {

struct Line {
    int number;
    std::string_view text;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({number++, line});
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void lineError(int line, const std::string& why) {
    fail("line " + std::to_string(line) + ": " + why);
}

// The cells of a line split at its vertical bars; the text after the last bar, when blank,
// only closes the row.
std::vector<std::string_view> cellsOf(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string_view::npos; start = bar + 1)
        cells.push_back(line.substr(start, bar - start));
    const std::string_view last = line.substr(start);
    if (cells.empty() || !trim(last).empty())
        cells.push_back(last);
    return cells;
}

// A word that begins like the CHECK mark but is not it ("CHECKMARK", "Checked") is taken for a
// mark this host does not know, rather than for a value.
bool looksLikeAnotherMark(std::string_view word) {
    return word.size() > 5 && equalsIgnoringAsciiCase(word.substr(0, 5), "CHECK");
}

std::string value(std::string_view cell, int line, const std::string& field) {
    if (cell.front() == '"') {
        if (cell.size() < 2 || cell.back() != '"')
            lineError(line, "the value " + inQuotes(cell) + " under " + inQuotes(field) +
                                " lacks its closing quote");
        return std::string(cell.substr(1, cell.size() - 2));
    }
    const std::string_view word = cell.substr(0, cell.find_first_of(" \t"));
    if (looksLikeAnotherMark(word))
        lineError(line, "unknown mark " + inQuotes(word) + " under " + inQuotes(field) +
                            ": this host knows CHECK and values");
    if (cell.find_first_of("<>=,@") != std::string_view::npos || cell.find("..") != std::string_view::npos ||
        equalsIgnoringAsciiCase(word, "CHECK"))
        lineError(line,
                  "unknown mark in " + inQuotes(cell) + " under " + inQuotes(field) +
                      ": this host knows CHECK and values; a value in double quotes is taken as written");
    return std::string(cell);
}

void readCell(std::string_view raw, int line, QbeQuery::Column& column) {
    const std::string_view cell = trim(raw);
    if (cell.empty())
        return;
    const std::string_view word = cell.substr(0, cell.find_first_of(" \t"));
    if (equalsIgnoringAsciiCase(word, "CHECK")) {
        column.check = true;
        const std::string_view rest = trim(cell.substr(word.size()));
        if (!rest.empty())
            column.equals = value(rest, line, column.field);
        return;
    }
    column.equals = value(cell, line, column.field);
}

} // namespace

QbeQuery parseQbe(std::string_view text) {
    const std::vector<Line> lines = splitLines(text);
    std::size_t at = 0;
    auto nextLine = [&]() -> const Line* {
        while (at < lines.size() && trim(lines[at].text).empty())
            ++at;
        return at < lines.size() ? &lines[at++] : nullptr;
    };
    const int lastLine = lines.empty() ? 1 : lines.back().number;
    auto isWord = [](const Line* line, const char* word) {
        return equalsIgnoringAsciiCase(trim(line->text), word);
    };

    const Line* line = nextLine();
    if (!line)
        lineError(1, "the query text is empty");
    if (!isWord(line, "QUERY"))
        lineError(line->number, "a query text begins with QUERY, not " + inQuotes(trim(line->text)));

    QbeQuery query;
    line = nextLine();
    if (!line || isWord(line, "ENDQUERY"))
        lineError(line ? line->number : lastLine, "the line naming the table and its fields is missing");
    query.headerLine = line->number;
    const std::vector<std::string_view> header = cellsOf(line->text);
    if (header.size() < 2)
        lineError(line->number, "the table name and each field name end with a vertical bar "
                                "(\"Load1.DB | Field 1 |\"): " +
                                    inQuotes(trim(line->text)));
    query.table = std::string(trim(header[0]));
    if (query.table.empty())
        lineError(line->number, "the table name is missing");
    try {
        parseTableName(query.table);
    } catch (const HostError& error) {
        lineError(line->number, error.reason());
    }
    for (std::size_t i = 1; i < header.size(); ++i) {
        QbeQuery::Column column;
        column.field = std::string(trim(header[i]));
        column.line = line->number;
        if (column.field.empty())
            lineError(line->number, "field column " + std::to_string(i) + " has no name");
        for (const QbeQuery::Column& earlier : query.columns)
            if (textEqual(earlier.field, column.field))
                lineError(line->number, "the field " + inQuotes(column.field) + " has two columns");
        query.columns.push_back(std::move(column));
    }

    line = nextLine();
    if (!line || isWord(line, "ENDQUERY"))
        lineError(line ? line->number : lastLine, "the example row is missing");
    query.rowLine = line->number;
    const std::vector<std::string_view> row = cellsOf(line->text);
    if (row.size() > header.size())
        lineError(line->number, "the example row has " + std::to_string(row.size()) +
                                    " cells, the line naming "
                                    "the fields " +
                                    std::to_string(header.size()));
    if (!trim(row[0]).empty())
        lineError(line->number,
                  "the cell under the table name must be empty: marks go under the fields, not " +
                      inQuotes(trim(row[0])));
    for (std::size_t i = 1; i < row.size(); ++i)
        readCell(row[i], line->number, query.columns[i - 1]);

    line = nextLine();
    if (!line)
        lineError(lastLine, "ENDQUERY is missing");
    if (!isWord(line, "ENDQUERY"))
        lineError(line->number,
                  "a query text has one example row, then ENDQUERY, not " + inQuotes(trim(line->text)));
    if ((line = nextLine()))
        lineError(line->number, "nothing may follow ENDQUERY: " + inQuotes(trim(line->text)));

    bool anyCheck = false;
    for (const QbeQuery::Column& column : query.columns)
        anyCheck = anyCheck || column.check;
    if (!anyCheck)
        lineError(query.rowLine, "no field is marked CHECK, so the answer would have no field");
    return query;
}

// ---- Running it --------------------------------------------------------------------------
//
// The answer holds, for each distinct combination of the checked fields' values among the
// records that pass the criteria, one row, sorted on the checked fields' order columns (a
// text's collation key, a number itself): duplicates are those the host's comparison calls
// equal, and the order is the host's. Of texts that compare equal ("East", "east") the answer
// keeps the first in byte order, so that the same table always gives the same answer.
//
// Without criteria sqlite groups and sorts, walking an index on the field when there is one.
// With criteria the passing records are gathered and sorted here: sqlite's plans for a
// criterion that many records pass (search the index, then fetch each record; or walk the
// checked field's index, fetching each record to test it) cost several times one pass over the
// table and a sort in memory.

namespace {

// A value of a gathered row, as sqlite gave it; text and collation keys as bytes.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

Cell cellOf(const sql::Statement& row, int column) {
    switch (row.columnType(column)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        return row.columnInteger(column);
    case SQLITE_FLOAT:
        return row.columnReal(column);
    case SQLITE_BLOB:
        return std::string(row.columnBlob(column));
    default:
        return std::string(row.columnText(column));
    }
}

void bindCell(sql::Statement& statement, int index, const Cell& cell, bool blob) {
    if (const auto* integer = std::get_if<std::int64_t>(&cell))
        statement.bindInteger(index, *integer);
    else if (const auto* real = std::get_if<double>(&cell))
        statement.bindReal(index, *real);
    else if (const auto* bytes = std::get_if<std::string>(&cell))
        blob ? statement.bindBlob(index, *bytes) : statement.bindText(index, *bytes);
    else
        statement.bindNull(index);
}

void appendBits(std::string& key, std::uint64_t bits) {
    for (int shift = 56; shift >= 0; shift -= 8)
        key += static_cast<char>(bits >> shift & 0xFF);
}

// Appends an order cell to `key` so that keys compare by their bytes as the cells order: NULL
// first, then whole numbers, floating-point numbers or collation keys (a column holds one kind,
// its field's, once each value has passed its type test).
void appendOrder(std::string& key, const Cell& cell) {
    if (cell.index() == 0) {
        key += '\x00';
        return;
    }
    key += '\x01';
    if (const auto* integer = std::get_if<std::int64_t>(&cell)) {
        appendBits(key, static_cast<std::uint64_t>(*integer) ^ (std::uint64_t{1} << 63));
    } else if (const auto* real = std::get_if<double>(&cell)) {
        std::uint64_t bits = 0;
        const double number = *real == 0 ? 0.0 : *real; // -0 and 0 are one value
        std::memcpy(&bits, &number, sizeof bits);
        // Negative numbers have every bit flipped, the others only the sign bit.
        appendBits(key, (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63));
    } else {
        // A zero byte is written twice and two zero bytes end the key, so that a key that is
        // a prefix of another comes first.
        for (const char c : std::get<std::string>(cell)) {
            key += c;
            if (c == '\0')
                key += '\xFF';
        }
        key += std::string_view("\0\0", 2);
    }
}

// A criterion on an indexed field may pass a large share of the records (Example 5: one in
// five). Searching the index then fetches every match by its key, at random, which costs more
// than one pass over the table; a probe of the index, stopped at a tenth of the records, tells
// the two cases apart before either is paid for.
bool passesMany(TableStore& source, const std::string& where, const std::vector<SqlValue>& criteria) {
    const std::int64_t limit = source.recordCount() / 10 + 1;
    sql::Statement probe(source.db(),
                         "SELECT count(*) FROM (SELECT 1 FROM record_data" + where + " LIMIT ?" +
                             std::to_string(criteria.size() + 1) + ")",
                         source.display());
    for (std::size_t i = 0; i < criteria.size(); ++i)
        bindOrder(probe, static_cast<int>(i + 1), criteria[i]);
    probe.bindInteger(static_cast<int>(criteria.size() + 1), limit);
    return probe.step() && probe.columnInteger(0) >= limit;
}

struct Plan {
    std::vector<std::size_t> checked; // the checked fields' positions, in header order
    std::string where;                // the criteria, on the order columns
    std::string scanned;              // the same, kept from any index ("+"): one pass over the table
    std::vector<SqlValue> criteria;
    bool indexedCriterion = false;
};

// Writes each answer row: every checked field's value, and a text's collation key after it.
using Emit = std::function<void(const std::vector<Cell>& row)>;

void groupInSqlite(TableStore& source, const Plan& plan, const Emit& emit) {
    std::string selected;
    std::string grouped;
    for (const std::size_t position : plan.checked) {
        const FieldInfo& field = source.fields()[position];
        selected += std::string(selected.empty() ? "" : ", ") +
                    (field.isText() ? "min(" + sql::quote(field.name) + "), " + orderColumn(field)
                                    : sql::quote(field.name));
        grouped += (grouped.empty() ? "" : ", ") + orderColumn(field);
    }
    sql::Statement select(
        source.db(), "SELECT " + selected + " FROM record_data GROUP BY " + grouped + " ORDER BY " + grouped,
        source.display());
    std::vector<Cell> row;
    const int columns = sqlite3_column_count(select.get());
    while (select.step()) {
        row.clear();
        // Every value that goes into the answer passes its type test, as a read of it would; a
        // value that fails is found again with its record's key, which names it.
        int column = 0;
        for (const std::size_t position : plan.checked) {
            const FieldInfo& field = source.fields()[position];
            const char* damage = nullptr;
            readValue(select, column, field, source.keyField() && *source.keyField() == position, damage);
            if (damage) {
                const auto key = source.keyField();
                sql::Statement again(
                    source.db(),
                    "SELECT " + sql::quote(field.name) + ", " +
                        (key ? sql::quote(source.fields()[*key].name) : std::string("NULL")) +
                        " FROM record_data",
                    source.display());
                while (again.step())
                    source.read(again, 0, position, 1);
                source.damaged(inQuotes(field.name) + " of a record holds " + damage);
            }
            column += field.isText() ? 2 : 1;
        }
        for (int i = 0; i < columns; ++i)
            row.push_back(cellOf(select, i));
        emit(row);
    }
}

void gatherAndSort(TableStore& source, const Plan& plan, const Emit& emit) {
    const bool onePass = plan.indexedCriterion && passesMany(source, plan.where, plan.criteria);
    // Each checked field's value, and a text's collation key after it.
    std::string selected;
    for (const std::size_t position : plan.checked) {
        const FieldInfo& field = source.fields()[position];
        selected += std::string(selected.empty() ? "" : ", ") + sql::quote(field.name) +
                    (field.isText() ? ", " + orderColumn(field) : std::string());
    }
    const std::string from = " FROM record_data" + (onePass ? plan.scanned : plan.where);
    const auto prepare = [&](const std::string& columns) {
        sql::Statement select(source.db(), "SELECT " + columns + from, source.display());
        for (std::size_t i = 0; i < plan.criteria.size(); ++i)
            bindOrder(select, static_cast<int>(i + 1), plan.criteria[i]);
        return select;
    };
    sql::Statement select = prepare(selected);
    // Every value passes its type test. The record's key, which names one that fails, is not
    // read for every record: the first that fails is found again with its key.
    const auto check = [&](int column, std::size_t position) {
        const char* damage = nullptr;
        Value value = readValue(select, column, source.fields()[position],
                                source.keyField() && *source.keyField() == position, damage);
        if (damage) {
            const auto key = source.keyField();
            sql::Statement again = prepare(
                selected + ", " + (key ? sql::quote(source.fields()[*key].name) : std::string("NULL")));
            const int keyColumn = sqlite3_column_count(again.get()) - 1;
            while (again.step())
                source.read(again, column, position, keyColumn);
            source.damaged(inQuotes(source.fields()[position].name) + " of a record holds " + damage);
        }
        return value;
    };

    // One checked number field, the common case: its values alone, sorted.
    if (plan.checked.size() == 1 && !source.fields()[plan.checked[0]].isText()) {
        const std::size_t position = plan.checked[0];
        const bool whole = source.fields()[position].kind != FieldKind::Number;
        bool anyBlank = false;
        std::vector<std::int64_t> integers;
        std::vector<double> reals;
        while (select.step()) {
            const Value value = check(0, position);
            if (std::holds_alternative<std::monostate>(value))
                anyBlank = true;
            else if (whole)
                integers.push_back(select.columnInteger(0));
            else
                reals.push_back(select.columnReal(0) == 0 ? 0.0 : select.columnReal(0));
        }
        std::vector<Cell> row(1);
        if (anyBlank)
            emit(row);
        std::sort(integers.begin(), integers.end());
        integers.erase(std::unique(integers.begin(), integers.end()), integers.end());
        for (const std::int64_t integer : integers) {
            row[0] = integer;
            emit(row);
        }
        std::sort(reals.begin(), reals.end());
        reals.erase(std::unique(reals.begin(), reals.end()), reals.end());
        for (const double real : reals) {
            row[0] = real;
            emit(row);
        }
        return;
    }

    // Any other: the rows, and a key of their order columns' bytes to sort them by.
    std::vector<std::vector<Cell>> rows;
    std::vector<std::pair<std::string, std::size_t>> ordered;
    while (select.step()) {
        std::vector<Cell> row;
        std::string order;
        int column = 0;
        for (const std::size_t position : plan.checked) {
            check(column, position);
            row.push_back(cellOf(select, column));
            if (source.fields()[position].isText()) {
                row.push_back(cellOf(select, column + 1));
                appendOrder(order, row.back());
                column += 2;
            } else {
                appendOrder(order, row.back());
                column += 1;
            }
        }
        ordered.emplace_back(std::move(order), rows.size());
        rows.push_back(std::move(row));
    }
    std::sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return rows[a.second] < rows[b.second]; // the first spelling in byte order first
    });
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (i == 0 || ordered[i].first != ordered[i - 1].first)
            emit(rows[ordered[i].second]);
}

} // namespace

void runQuery(Storage& data, std::string_view text) {
    const QbeQuery query = parseQbe(text);
    std::shared_ptr<TableStore> source;
    try {
        source = data.store(query.table);
    } catch (const HostError& error) {
        lineError(query.headerLine, error.reason());
    }

    Plan plan;
    std::vector<FieldInfo> answerFields;
    for (const QbeQuery::Column& column : query.columns) {
        const auto position = source->findField(column.field);
        if (!position)
            lineError(column.line, source->display() + " has no field " + inQuotes(column.field));
        const FieldInfo& field = source->fields()[*position];
        if (column.check) {
            plan.checked.push_back(*position);
            answerFields.push_back(field);
        }
        if (column.equals) {
            try {
                plan.criteria.push_back(convert(Value(*column.equals), field, Conversion::Compare));
            } catch (const HostError& error) {
                lineError(query.rowLine, error.reason());
            }
            // Text compares by its collation key, so by the host's comparison.
            const std::string test = orderColumn(field) + " = ?" + std::to_string(plan.criteria.size());
            plan.where += std::string(plan.where.empty() ? " WHERE " : " AND ") + test;
            plan.scanned += std::string(plan.scanned.empty() ? " WHERE +" : " AND +") + test;
            plan.indexedCriterion = plan.indexedCriterion || source->indexed(*position);
        }
    }

    // The answer is written in one transaction: in the file of the answer this run wrote last,
    // made anew, or at the run's first query in a file made aside and renamed into place. A
    // failure leaves the previous answer as it was.
    const TableName answerName = parseTableName(":PRIV:Answer");
    const std::filesystem::path& directory = data.directoryOf(answerName);
    std::optional<StagingFile> staging;
    std::shared_ptr<TableStore> answer = data.opened(answerName);
    // A query on the answer itself reads the old one while writing the new, so it writes aside.
    if (!answer || answer == source || answer->readOnly() || !answer->idle()) {
        staging.emplace(directory, answerName.base, answerName.display());
        // After the staging file, so that its connection closes before the file's lock.
        answer = TableStore::create(staging->path(), answerName.display(), answerFields, std::nullopt);
    }
    struct Restore {
        TableStore& answer;
        bool armed;
        ~Restore() {
            if (armed)
                try {
                    answer.reload(); // the field list as the rolled-back file has it
                } catch (const HostError&) {
                    answer.close();
                }
        }
    } restore{*answer, !staging};
    {
        WriteTransaction transaction(*answer);
        if (!staging)
            answer->redefine(answerFields);
        std::vector<bool> blob;
        for (const FieldInfo& field : answerFields) {
            blob.push_back(false);
            if (field.isText())
                blob.push_back(true);
        }
        // Rows go in many to a statement: a statement's start and end cost more than its row.
        constexpr std::size_t rowsPerInsert = 64;
        const std::string one = answer->insertStatement();
        std::string many = one.substr(0, one.find(" VALUES ") + 8);
        for (std::size_t i = 0; i < rowsPerInsert; ++i) {
            many += i ? ", (" : "(";
            for (std::size_t c = 0; c < blob.size(); ++c)
                many += (c ? ", ?" : "?") + std::to_string(i * blob.size() + c + 1);
            many += ")";
        }
        sql::Statement insertOne(answer->db(), one, answer->display());
        sql::Statement insertMany(answer->db(), many, answer->display());
        // The rows not yet stored, one after another.
        std::vector<Cell> pending;
        pending.reserve(rowsPerInsert * blob.size());
        const auto store = [&](sql::Statement& insert, std::size_t row, std::size_t first) {
            for (std::size_t c = 0; c < blob.size(); ++c)
                bindCell(insert, static_cast<int>(first + c + 1), pending[row * blob.size() + c], blob[c]);
        };
        // The texts of each field as a data source presents them, made while writing: the
        // list that reads the answer next gets them without reading the file back.
        std::vector<std::vector<std::string>> texts(answerFields.size());
        const Emit emit = [&](const std::vector<Cell>& cells) {
            std::size_t cell = 0;
            for (std::size_t i = 0; i < answerFields.size(); ++i) {
                const Cell& value = cells[cell];
                if (const auto* integer = std::get_if<std::int64_t>(&value))
                    texts[i].push_back(
                        answerFields[i].kind == FieldKind::Money    ? String(Money::fromHundredths(*integer))
                        : answerFields[i].kind == FieldKind::Number ? String(static_cast<double>(*integer))
                                                                    : String(*integer));
                else if (const auto* real = std::get_if<double>(&value))
                    texts[i].push_back(String(*real));
                else if (const auto* bytes = std::get_if<std::string>(&value))
                    texts[i].push_back(*bytes);
                else
                    texts[i].emplace_back();
                cell += answerFields[i].isText() ? 2 : 1;
            }
            pending.insert(pending.end(), cells.begin(), cells.end());
            if (pending.size() == rowsPerInsert * blob.size()) {
                insertMany.reset();
                for (std::size_t r = 0; r < rowsPerInsert; ++r)
                    store(insertMany, r, r * blob.size());
                insertMany.step();
                pending.clear();
            }
        };
        if (plan.criteria.empty())
            groupInSqlite(*source, plan, emit);
        else
            gatherAndSort(*source, plan, emit);
        for (std::size_t r = 0; r < pending.size() / blob.size(); ++r) {
            insertOne.reset();
            store(insertOne, r, 0);
            insertOne.step();
        }
        insertOne = sql::Statement();
        insertMany = sql::Statement();
        transaction.commit();
        if (!staging)
            answer->reload();
        restore.armed = false;
        answer->presentValues(std::move(texts));
    }
    if (staging) {
        const std::filesystem::path final =
            data.existingFile(answerName).value_or(directory / answerName.fileName());
        staging->replace(final);
        answer->renamed(final);
        // The connection that wrote the answer reads it too: the rename kept the file.
        data.adopt(answerName, std::move(answer));
    }
}

} // namespace ddl
