#pragma once

#include <filesystem>
#include <memory>

namespace ddl {

class DataServices;
class Form;
class PrivateDirectory;

// One run of the form: a private directory, the data services on the data directory, and the
// form DropDownList built from its design with every method attached.
class Session {
public:
    explicit Session(std::filesystem::path dataDirectory);
    ~Session();

    // $XDG_DATA_HOME/dropdownlist, or ~/.local/share/dropdownlist.
    static std::filesystem::path defaultDataDirectory();

    // Runs the form's open method and shows the first page.
    void open();

    Form& form() { return *m_form; }
    DataServices& data() { return *m_data; }

private:
    std::unique_ptr<PrivateDirectory> m_private;
    std::unique_ptr<DataServices> m_data;
    std::unique_ptr<Form> m_form;
};

} // namespace ddl
