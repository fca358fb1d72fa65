#pragma once

// A user in front of the whole form DropDownList, on a fresh data directory, who has moved to
// one page with the page buttons; and a view that writes down, in order, what the form shows
// them: boxes, the status line, lists opening and closing, focus, refusals and posted actions.

#include "app/Session.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ddl::test {

struct ShownBox {
    std::string title;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

class RecordingView : public FormView {
public:
    void msgInfo(const std::string& title, const std::string& text) override {
        boxes.push_back({title, text});
        log.push_back("box " + title + ": " + text);
    }
    void redraw() override { ++redraws; }
    void statusChanged(const std::string& text) override { log.push_back("status " + text); }
    void listOpened(List& list) override { log.push_back("open " + list.name()); }
    void listClosed(List& list) override { log.push_back("close " + list.name()); }
    void focusChanged(Field* field) override {
        log.push_back("focus " + (field ? field->name() : std::string()));
    }
    void refused(Field& field) override { log.push_back("refused " + field.name()); }
    void actionCarriedOut(Field& field, std::string_view action) override {
        log.push_back("action " + field.name() + " " + std::string(action));
    }

    // Forgets what was shown so far, so that a check looks at one user action only.
    void clear() {
        log.clear();
        boxes.clear();
        redraws = 0;
    }
    std::int64_t count(std::string_view entry) const { return std::count(log.begin(), log.end(), entry); }
    // Position of the first entry, or -1.
    std::int64_t position(std::string_view entry) const {
        auto found = std::find(log.begin(), log.end(), entry);
        return found == log.end() ? -1 : found - log.begin();
    }
    // Posted DataRefresh actions carried out on `field`.
    std::int64_t refreshes(std::string_view field) const {
        return std::count_if(log.begin(), log.end(), [&](const std::string& entry) {
            return entry == "action " + std::string(field) + " DataRefresh";
        });
    }

    std::vector<std::string> log;
    std::vector<ShownBox> boxes;
    int redraws = 0;
};

enum class ShownPage { Using, ValChecks };

class PageUser {
public:
    explicit PageUser(ShownPage page) : m_session(m_dir.path()) {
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

    RecordingView view;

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
