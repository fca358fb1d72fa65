#pragma once

// What a form told its view, written down as records in the order it happened: one wording
// for every notice, which the script driver prints and tests compare.

#include "host/form/FormView.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

// One kind per notice of a FormView.
enum class TraceKind {
    Dialog,  // an information box, also a host error's box titled "Error"
    Refused, // a move of focus that a field refused
    Message, // the status line changed
    Event,   // an event method ran
    Post,    // a posted action was carried out after its method
    Create,  // an object was created at run time
    Delete,  // an object was deleted at run time
    Redraw,
    Page,  // a page is shown
    Open,  // a list dropped down
    Close, // a list closed
    Focus, // focus moved to a field or a button, or to none
};

// "dialog", "refused", "message", "event", "post", "create", "delete", "redraw", "page",
// "open", "close", "focus".
std::string_view traceKindName(TraceKind kind);

struct TraceRecord {
    TraceKind kind = TraceKind::Redraw;
    // The object concerned, or a dialog's title; empty for a redraw, a message, and focus on
    // no object.
    std::string name;
    // A dialog's or a message's text, an event's name, a posted action's name; else empty.
    std::string detail;

    // The record on one line: "dialog Error: list.selection: …", "message Creating source
    // table", "event #BUTTON5.pushButton", "post useDropDownField9 DataRefresh", "focus" (on no
    // object), "redraw". An empty part is left out with its separator.
    std::string line() const;

    bool operator==(const TraceRecord&) const = default;
};

// A view that turns every notice into a record. It keeps them; a view that acts on each one as
// it comes, as the script driver prints it, overrides `recorded`.
class TraceRecorder : public FormView {
public:
    const std::vector<TraceRecord>& records() const { return m_records; }
    // The records of one kind, in order.
    std::vector<TraceRecord> records(TraceKind kind) const;
    // Every record's line, or those of one kind, in order.
    std::vector<std::string> lines() const;
    std::vector<std::string> lines(TraceKind kind) const;
    // How many records have this line.
    std::int64_t count(std::string_view line) const;
    // Forgets what was recorded, so that a check looks at what comes next only.
    void clear() { m_records.clear(); }

    void msgInfo(const std::string& title, const std::string& text, BoxKind kind) override;
    void redraw() override;
    void statusChanged(const std::string& text) override;
    void pageShown(Page& page) override;
    void listOpened(List& list) override;
    void listClosed(List& list) override;
    void focusChanged(UIObject* object) override;
    void refused(Field& field) override;
    void eventRun(UIObject& object, std::string_view event) override;
    void actionCarriedOut(Field& field, std::string_view action) override;
    void objectCreated(UIObject& object) override;
    void objectDeleted(const std::string& name) override;

protected:
    // Called for every notice as it happens; keeps the record.
    virtual void recorded(TraceRecord record);

private:
    std::vector<TraceRecord> m_records;
};

} // namespace ddl
