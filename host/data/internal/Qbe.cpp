// Query-by-example texts. Sections: reading a text; running it.

#include "host/data/internal/Qbe.h"

#include "host/data/internal/Failure.h"
#include "host/data/internal/Schema.h"
#include "host/data/internal/StagingFile.h"
#include "host/data/internal/Storage.h"
#include "host/text/Text.h"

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

void runQuery(Storage& data, std::string_view text) {
    const QbeQuery query = parseQbe(text);
    std::shared_ptr<TableStore> source;
    try {
        source = data.store(query.table);
    } catch (const HostError& error) {
        lineError(query.headerLine, error.reason());
    }

    std::vector<FieldInfo> answerFields;
    std::string selected; // each checked field's value, and a text's collation key after it
    std::string grouped;  // each checked field's order column
    std::string where;
    std::vector<SqlValue> criteria;
    for (const QbeQuery::Column& column : query.columns) {
        const auto position = source->findField(column.field);
        if (!position)
            lineError(column.line, source->display() + " has no field " + inQuotes(column.field));
        const FieldInfo& field = source->fields()[*position];
        if (column.check) {
            // Of values the host's comparison calls equal ("East", "east"), the answer keeps
            // one spelling: the first in byte order, so that the same table gives the same
            // answer every time.
            selected += std::string(selected.empty() ? "" : ", ") +
                        (field.isText() ? "min(" + sql::quote(field.name) + "), " + orderColumn(field)
                                        : sql::quote(field.name));
            grouped += (grouped.empty() ? "" : ", ") + orderColumn(field);
            answerFields.push_back(field);
        }
        if (column.equals) {
            try {
                criteria.push_back(convert(Value(*column.equals), field, Conversion::Compare));
            } catch (const HostError& error) {
                lineError(query.rowLine, error.reason());
            }
            // Text compares by its collation key, so by the host's comparison.
            where += std::string(where.empty() ? " WHERE " : " AND ") + orderColumn(field) + " = ?" +
                     std::to_string(criteria.size());
        }
    }
    // Grouped and sorted on the order columns: duplicates are those the host's comparison
    // calls equal, and the order is the host's.
    sql::Statement select(source->db(),
                          "SELECT " + selected + " FROM record_data" + where + " GROUP BY " + grouped +
                              " ORDER BY " + grouped,
                          source->display());
    for (std::size_t i = 0; i < criteria.size(); ++i)
        bindOrder(select, static_cast<int>(i + 1), criteria[i]);

    // The new answer is written aside and then takes the old one's place in one rename, so a
    // failure leaves the previous answer as it was.
    const TableName answerName = parseTableName(":PRIV:Answer");
    const std::filesystem::path& directory = data.directoryOf(answerName);
    StagingFile staging(directory, answerName.base, answerName.display());
    // Declared after the staging file, so that its connection closes before the file's lock.
    auto answer = TableStore::create(staging.path(), answerName.display(), answerFields, std::nullopt);
    {
        WriteTransaction transaction(*answer);
        sql::Statement insert(answer->db(), answer->insertStatement(), answer->display());
        // The select's columns are the answer's own, collation keys included, in its order.
        const int columns = sqlite3_column_count(select.get());
        while (select.step()) {
            insert.reset();
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i));
            insert.step();
        }
        insert = sql::Statement();
        transaction.commit();
    }
    const std::filesystem::path final =
        data.existingFile(answerName).value_or(directory / answerName.fileName());
    staging.replace(final);
    answer->renamed(final);
    // The connection that wrote the answer reads it too: the rename kept the file, and nothing
    // writes an answer after it is made.
    data.adopt(answerName, std::move(answer));
}

} // namespace ddl
