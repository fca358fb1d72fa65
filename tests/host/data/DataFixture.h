#pragma once

// A fresh working directory and private directory per test, the data services on them, and
// the sample table built through the host's own operations.

#include "host/data/Cursor.h"
#include "host/data/DataModel.h"
#include "host/data/DataServices.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ddl::test {

struct SeedRecord {
    const char* key;
    const char* field1;
    Value field2; // 16-bit whole numbers and doubles, as the form hands them over
};

inline const std::vector<SeedRecord>& seedRecords() {
    static const std::vector<SeedRecord> records = {
        {"00001", "West", std::int64_t{std::int16_t{874}}},
        {"00002", "West", 328.5},
        {"00003", "West", 17.01},
        {"00004", "West", std::int64_t{std::int16_t{4}}},
        {"00005", "West", 22.40},
        {"00006", "West", std::int64_t{std::int16_t{8}}},
        {"00007", "East", 100.1},
        {"00008", "East", 12.22},
        {"00009", "East", std::int64_t{std::int16_t{450}}},
        {"00010", "Mid", std::int64_t{std::int16_t{450}}},
    };
    return records;
}

// Load1 as the form's open method makes it: table, two indexes, then the records in one edit.
inline void createLoad1(DataServices& data, const std::string& name = "Load1") {
    data.createTable(name, {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
    data.createIndex(name, "Field 1", "Field_1_Index");
    data.createIndex(name, "Field 2", "Field_2_Index");
    TCursor tc(data);
    tc.open(name);
    tc.edit();
    for (const SeedRecord& record : seedRecords()) {
        tc.insertRecord();
        tc["Key"] = record.key;
        tc["Field 1"] = record.field1;
        tc["Field 2"] = record.field2;
    }
    tc.endEdit();
}

// The values of `fields` of every record the cursor visits, one text per record ("a,b").
inline std::vector<std::string> scanned(TCursor& cursor, std::vector<std::string> fields) {
    std::vector<std::string> rows;
    cursor.scan([&] {
        std::string row;
        for (const std::string& field : fields) {
            if (!row.empty())
                row += ',';
            row += String(cursor.field(field));
        }
        rows.push_back(row);
    });
    return rows;
}

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Expects `body` to throw a HostError whose reason contains `part`.
inline void expectHostError(const std::function<void()>& body, const std::string& part) {
    try {
        body();
        ADD_FAILURE() << "no HostError; expected one mentioning \"" << part << "\"";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
}

class DataTest : public ::testing::Test {
protected:
    TempDir m_working;
    TempDir m_private;
    std::unique_ptr<DataServices> m_data = std::make_unique<DataServices>(m_working.path(), m_private.path());

    DataServices& data() { return *m_data; }
    // A new DataServices on the same directories, as a later run of the program has.
    void restart() {
        m_data.reset();
        m_data = std::make_unique<DataServices>(m_working.path(), m_private.path());
    }
};

} // namespace ddl::test
