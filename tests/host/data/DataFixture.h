#pragma once

// A fresh working directory and private directory per test, the data services on them, and
// the sample table built through the host's own operations from the form's own seed records.

#include "data/SourceTable.h"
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
