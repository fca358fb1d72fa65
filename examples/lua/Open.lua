-- The form's open method: creates and seeds the table Load1 when it is missing. The table is
-- built aside and published whole, so that a failure or a kill during creation leaves no
-- half-built Load1 behind: the next opening finds no table and builds it again.

-- The ten seed records, in insertion order, which is also key order. The whole amounts go in
-- as 16-bit integers, the others as floating-point numbers; the field makes them money.
local seedRecords = {
    {"00001", "West", SmallInt(874)},
    {"00002", "West", 328.5},
    {"00003", "West", 17.01},
    {"00004", "West", SmallInt(4)},
    {"00005", "West", 22.40},
    {"00006", "West", SmallInt(8)},
    {"00007", "East", 100.1},
    {"00008", "East", 12.22},
    {"00009", "East", SmallInt(450)},
    {"00010", "Mid", SmallInt(450)},
}

-- Load1, its two indexes and the ten seed records, made in the build under way.
local function createSourceTable()
    form.createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key")

    -- The indexes come before the records, so the host keeps them current as they go in.
    form.createIndex("Load1", "Field 1", "Field_1_Index")
    form.createIndex("Load1", "Field 2", "Field_2_Index")

    local TC = TCursor()
    TC:open("Load1")
    TC:edit()
    for _, record in ipairs(seedRecords) do
        TC:insertRecord()
        TC["Key"] = record[1]
        TC["Field 1"] = record[2]
        TC["Field 2"] = record[3]
    end
    TC:endEdit()
end

function open(eventInfo)
    if eventInfo.isPreFilter then
        return
    end

    if not form.IsTable("Load1") then
        form.message("Creating source table")

        local build = TableBuild("Load1")
        createSourceTable()
        -- Only now does Load1 exist for IsTable, for the loading examples and for any other
        -- process; when another opening published it first, theirs is kept.
        build:publish()
    end

    form.message("")
end
