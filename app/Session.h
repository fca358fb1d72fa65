#pragma once

#include "host/data/BuildProgress.h"
#include "ui/datatools/SampleData.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace ddl {

class DataServices;
class Form;
class PrivateDirectory;

// One run of the form: a private directory, the data services on the data directory, and the
// form DropDownList built from its design with every method attached. The form works on the
// ten sample records of the data directory until it is moved to another sample size; the
// window's Data menu moves it (SampleData).
class Session : public SampleData {
public:
    explicit Session(std::filesystem::path dataDirectory);
    ~Session() override;

    // $XDG_DATA_HOME/dropdownlist, or ~/.local/share/dropdownlist.
    static std::filesystem::path defaultDataDirectory();

    // Runs the form's open method and shows the first page.
    void open();

    Form& form() { return *m_form; }
    DataServices& data() { return *m_data; }

    // The sizes of Load1 (sampleSizes), and the number of records of the one the form works on.
    std::vector<std::int64_t> sampleSizes() const override;
    std::int64_t sampleSize() const override { return m_sampleSize; }

    // Moves the form to Load1 of `records` records, in its own directory (sampleDirectory),
    // generating it there first when it is missing, with `progress` hearing how far the build
    // is. The examples read that table from their next press; the lists keep what they hold,
    // and so does the query answer. False when `progress` stopped the build: no table is made
    // and the form stays on its size, as it does when the move fails with a HostError.
    bool useSample(std::int64_t records, const BuildProgress& progress = {}) override;

    // Restore sample data: the Load1 the form works on is made again from the records it was
    // first made of (the ten sample records, or the generated ones of its size), built aside
    // and put in place of the table whole. False when `progress` stopped it; then, as after a
    // HostError, the table is as it was.
    bool restoreSampleData(const BuildProgress& progress = {}) override;

private:
    std::filesystem::path m_dataDirectory;
    std::int64_t m_sampleSize;
    std::unique_ptr<PrivateDirectory> m_private;
    std::unique_ptr<DataServices> m_data;
    std::unique_ptr<Form> m_form;
};

} // namespace ddl
