#pragma once

#include "host/data/BuildProgress.h"
#include "script/LuaMethods.h"
#include "ui/datatools/SampleData.h"
#include "ui/panes/MethodEdits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ddl {

class DataServices;
class Form;
class PrivateDirectory;


// One run of the form: a private directory, the data services on the data directory, and the
// form DropDownList built from its design with every method attached. The form works on the
// ten sample records of the data directory until it is moved to another sample size; the
// window's Data menu moves it (SampleData).
class Session : public SampleData, public MethodEdits {
public:
    explicit Session(std::filesystem::path dataDirectory, MethodLanguage methods = MethodLanguage::Cpp);
    ~Session() override;

    // $XDG_DATA_HOME/dropdownlist, or ~/.local/share/dropdownlist.
    static std::filesystem::path defaultDataDirectory();

    // Runs the form's open method and shows the first page.
    void open();

    Form& form() { return *m_form; }
    DataServices& data() { return *m_data; }

    // ---- The methods' language and the learner's edits ---------------------------------

    MethodLanguage methods() const override { return m_methods; }
    // Attaches every example's method (and the form's open method) in `language`, the form's
    // state kept. In Lua an edited method is attached from its edit; one whose edit does not
    // load keeps its shipped text, and its error is returned.
    std::vector<std::pair<std::string, LoadError>> useMethods(MethodLanguage language) override;
    // The Lua methods of the form.
    ScriptMethods& scripts() override { return *m_scripts; }

    // Where the edited Lua methods are kept: DIR/methods, one file per method ("Example9.lua").
    std::filesystem::path editsDirectory() const { return m_dataDirectory / "methods"; }
    // The learner's edit of the method `name` ("Example9"), if one is kept.
    std::optional<std::string> editedMethod(std::string_view name) const override;
    // Keeps `text` as the edit of `name`, written aside and put in place whole; a HostError when
    // it cannot be written (the edit kept before stays).
    void keepEdit(std::string_view name, std::string_view text) override;
    // Forgets the edit of `name`.
    void forgetEdit(std::string_view name) override;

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
    std::unique_ptr<ScriptMethods> m_scripts;
    MethodLanguage m_methods = MethodLanguage::Cpp;
};

} // namespace ddl
