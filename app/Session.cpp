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
#include "host/text/Text.h"
#include "script/LuaMethods.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ddl {

// The members are made in this order and go in the reverse one: the form lets go of the data
// services before they close, and the private directory goes last.
Session::Session(std::filesystem::path dataDirectory, MethodLanguage methods)
    : m_dataDirectory(std::move(dataDirectory)), m_sampleSize(ddl::sampleSizes.front()),
      m_private(std::make_unique<PrivateDirectory>()),
      m_data(std::make_unique<DataServices>(m_dataDirectory, m_private->path())),
      m_form(std::make_unique<Form>("DropDownList", *m_data)),
      m_scripts(std::make_unique<ScriptMethods>(*m_form)) {
    buildDropDownList(*m_form);
    useMethods(MethodLanguage::Cpp);
    if (methods == MethodLanguage::Lua)
        useMethods(methods);
}

std::vector<std::pair<std::string, LoadError>> Session::useMethods(MethodLanguage language) {
    if (m_scripts->running())
        throw HostError("methods", "a Lua method is running; the methods change when it has ended");
    m_methods = language;
    if (language == MethodLanguage::Cpp) {
        attachSourceTable(*m_form);
        attachLoadingExamples(*m_form);
        attachUsingExamples(*m_form);
        attachValCheckExamples(*m_form);
        return {};
    }
    return m_scripts->attachAll([this](std::string_view name) { return editedMethod(name); });
}

namespace {

// Only the shipped methods' names are kept as edits, so that a name cannot reach outside the
// directory.
std::filesystem::path editFile(const std::filesystem::path& directory, std::string_view name) {
    const ScriptedMethod* method = scriptedMethod(name);
    if (!method)
        throw HostError("edited method", inQuotes(name) + " is no method of the examples");
    return directory / (std::string(method->name) + ".lua");
}

} // namespace

std::optional<std::string> Session::editedMethod(std::string_view name) const {
    std::ifstream in(editFile(editsDirectory(), name), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Session::keepEdit(std::string_view name, std::string_view text) {
    const std::filesystem::path file = editFile(editsDirectory(), name);
    std::error_code error;
    std::filesystem::create_directories(editsDirectory(), error);
    const std::filesystem::path aside = file.string() + ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(aside, error);
            throw HostError("edited method", "cannot write " + inQuotes(aside.string()));
        }
    }
    std::filesystem::rename(aside, file, error);
    if (error) {
        std::filesystem::remove(aside, error);
        throw HostError("edited method", "cannot put the edit in place as " + inQuotes(file.string()));
    }
}

void Session::forgetEdit(std::string_view name) {
    std::error_code error;
    std::filesystem::remove(editFile(editsDirectory(), name), error);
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
