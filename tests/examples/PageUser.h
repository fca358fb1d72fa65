#pragma once

// A user in front of the whole form DropDownList, on a fresh data directory, who has moved to
// one page with the page buttons, with a view that writes down, in order, what the form shows
// them: boxes, the status line, lists opening and closing, focus, refusals and posted actions.

#include "app/Session.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/form/TraceRecorder.h"
#include "tests/support/MethodsUnderTest.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ddl::test {

using Lines = std::vector<std::string>;

enum class ShownPage { Using, ValChecks };

class PageUser {
public:
    explicit PageUser(ShownPage page) : m_session(m_dir.path(), methodsUnderTest()) {
        m_session.open();
        // Page 1 leads to page 2, and page 2 to page 3, as a user goes.
        form().click("#BUTTON94");
        if (page == ShownPage::ValChecks)
            form().click("#BUTTON38");
        form().setView(&view);
    }
    ~PageUser() { form().setView(nullptr); }
    PageUser(const PageUser&) = delete;
    PageUser& operator=(const PageUser&) = delete;

    Form& form() { return m_session.form(); }
    Field& field(std::string_view name) { return form().field(name); }
    List& list(std::string_view name) { return form().list(name); }

    // Types each character of `text` (ASCII) into the field that has focus.
    void typeKeys(std::string_view text) {
        for (char character : text)
            form().typeChar(std::string(1, character));
    }
    // Clicks into `field` and types `text` there.
    void typeInto(std::string_view fieldName, std::string_view text) {
        form().clickInto(fieldName);
        typeKeys(text);
    }

    // The information boxes shown: a record's name is the box's title, its detail the text.
    std::vector<TraceRecord> boxes() const { return view.records(TraceKind::Dialog); }

    TraceRecorder view;

private:
    TempDir m_dir;
    Session m_session;
};

// Ascending items "Item 00001", "Item 00002", … for lists far longer than the stored ones.
inline std::vector<std::string> numberedItems(std::int64_t count) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t number = 1; number <= count; ++number) {
        std::string digits = std::to_string(number);
        items.push_back("Item " + std::string(5 - std::min<std::size_t>(5, digits.size()), '0') + digits);
    }
    return items;
}

} // namespace ddl::test
