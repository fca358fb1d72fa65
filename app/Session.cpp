#include "app/Session.h"

#include "data/SampleTables.h"
#include "data/SourceTable.h"
#include "examples/loading/LoadingExamples.h"
#include "examples/using/UsingExamples.h"
#include "examples/valchecks/ValCheckExamples.h"
#include "form/DropDownListForm.h"
#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "host/form/Form.h"
#include "host/text/HostError.h"

#include <cstdlib>

namespace ddl {

// The members are made in this order and go in the reverse one: the form lets go of the data
// services before they close, and the private directory goes last.
Session::Session(std::filesystem::path dataDirectory)
    : m_dataDirectory(std::move(dataDirectory)), m_sampleSize(ddl::sampleSizes.front()),
      m_private(std::make_unique<PrivateDirectory>()),
      m_data(std::make_unique<DataServices>(m_dataDirectory, m_private->path())),
      m_form(std::make_unique<Form>("DropDownList", *m_data)) {
    buildDropDownList(*m_form);
    attachSourceTable(*m_form);
    attachLoadingExamples(*m_form);
    attachUsingExamples(*m_form);
    attachValCheckExamples(*m_form);
}

Session::~Session() = default;

std::filesystem::path Session::defaultDataDirectory() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored, as other programs do.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute())
            return base / "dropdownlist";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "dropdownlist";
    throw HostError("data directory",
                    "neither XDG_DATA_HOME nor HOME is set; choose a directory with --data-dir DIR");
}

void Session::open() {
    m_form->open();
}

std::vector<std::int64_t> Session::sampleSizes() const {
    return {ddl::sampleSizes.begin(), ddl::sampleSizes.end()};
}

bool Session::useSample(std::int64_t records, const BuildProgress& progress) {
    if (records == m_sampleSize)
        return true;
    // Built before anything moves, through data services of its own, so that a stop or a
    // failure leaves the form where it was.
    if (ensureSampleTable(m_dataDirectory, records, progress) == SampleTable::Stopped)
        return false;
    m_data->setWorkingDirectory(sampleDirectory(m_dataDirectory, records));
    m_sampleSize = records;
    // The ten sample records are the form's open method's to make; one that went missing since
    // the form opened is made as open makes it.
    if (records == ddl::sampleSizes.front() && !m_data->IsTable("Load1"))
        restoreSampleTable(*m_data, records);
    return true;
}

bool Session::restoreSampleData(const BuildProgress& progress) {
    return restoreSampleTable(*m_data, m_sampleSize, progress) == SampleTable::Built;
}

} // namespace ddl
