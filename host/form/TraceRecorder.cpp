/*
 * Writes down each notice a form sends its view as a kind, a name and a detail, and words those
 * records as text lines. Every notice method only fills in a record and hands it to recorded(),
 * where records are stored; an override that does not call the base leaves the queries without
 * them. Records hold their own copies of names and texts, so they can be read after the object
 * concerned is gone.
 */
#include "host/form/TraceRecorder.h"

#include "host/form/Object.h"
#include "host/text/NameTable.h"

#include <algorithm>
#include <iterator>

namespace ddl {

namespace {

constexpr NameTable<TraceKind, 12> traceKindNames{{{
    {TraceKind::Dialog, "dialog"},
    {TraceKind::Refused, "refused"},
    {TraceKind::Message, "message"},
    {TraceKind::Event, "event"},
    {TraceKind::Post, "post"},
    {TraceKind::Create, "create"},
    {TraceKind::Delete, "delete"},
    {TraceKind::Redraw, "redraw"},
    {TraceKind::Page, "page"},
    {TraceKind::Open, "open"},
    {TraceKind::Close, "close"},
    {TraceKind::Focus, "focus"},
}}};
// Focus is the last kind of the enum; a kind added after it needs a row above and takes the place
// of Focus here.
static_assert(traceKindNames.complete(TraceKind::Focus));

} // namespace

std::string_view traceKindName(TraceKind kind) {
    return traceKindNames.name(kind, "?");
}

// An event on #BUTTON5 grows from "event" to "event #BUTTON5" to "event #BUTTON5.pushButton". A
// message has no name, so its text follows the kind directly.
std::string TraceRecord::line() const {
    std::string text(traceKindName(kind));
    if (!name.empty())
        text += " " + name;
    if (detail.empty())
        return text;
    // A dialog's text and a message are sentences; an event and an action are names that
    // read with their object.
    switch (kind) {
    case TraceKind::Dialog:
        return text + ": " + detail;
    case TraceKind::Event:
        return text + "." + detail;
    default:
        return text + " " + detail;
    }
}

std::vector<TraceRecord> TraceRecorder::records(TraceKind kind) const {
    std::vector<TraceRecord> picked;
    std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(picked),
                 [kind](const TraceRecord& record) { return record.kind == kind; });
    return picked;
}

std::vector<std::string> TraceRecorder::lines() const {
    std::vector<std::string> texts;
    texts.reserve(m_records.size());
    for (const TraceRecord& record : m_records)
        texts.push_back(record.line());
    return texts;
}

std::vector<std::string> TraceRecorder::lines(TraceKind kind) const {
    std::vector<std::string> texts;
    for (const TraceRecord& record : m_records)
        if (record.kind == kind)
            texts.push_back(record.line());
    return texts;
}

// Compares whole lines, so "focus" does not count a move to a named object. Each call words every
// record again.
std::int64_t TraceRecorder::count(std::string_view line) const {
    return std::count_if(m_records.begin(), m_records.end(),
                         [line](const TraceRecord& record) { return record.line() == line; });
}

void TraceRecorder::recorded(TraceRecord record) {
    m_records.push_back(std::move(record));
}

// The box kind is not recorded, so two boxes that differ only in it give equal records.
void TraceRecorder::msgInfo(const std::string& title, const std::string& text, BoxKind) {
    recorded({TraceKind::Dialog, title, text});
}

void TraceRecorder::redraw() {
    recorded({TraceKind::Redraw, {}, {}});
}

void TraceRecorder::statusChanged(const std::string& text) {
    recorded({TraceKind::Message, {}, text});
}

void TraceRecorder::pageShown(Page& page) {
    recorded({TraceKind::Page, page.name(), {}});
}

void TraceRecorder::listOpened(List& list) {
    recorded({TraceKind::Open, list.name(), {}});
}

void TraceRecorder::listClosed(List& list) {
    recorded({TraceKind::Close, list.name(), {}});
}

void TraceRecorder::focusChanged(UIObject* object) {
    // Null means that nothing has focus; the empty name then leaves the line as plain "focus".
    recorded({TraceKind::Focus, object ? object->name() : std::string(), {}});
}

void TraceRecorder::refused(Field& field) {
    recorded({TraceKind::Refused, field.name(), {}});
}

void TraceRecorder::eventRun(UIObject& object, std::string_view event) {
    // The event's name comes as a view and is copied, since the record outlives this call.
    recorded({TraceKind::Event, object.name(), std::string(event)});
}

void TraceRecorder::actionCarriedOut(Field& field, std::string_view action) {
    recorded({TraceKind::Post, field.name(), std::string(action)});
}

void TraceRecorder::objectCreated(UIObject& object) {
    recorded({TraceKind::Create, object.name(), {}});
}

void TraceRecorder::objectDeleted(const std::string& name) {
    recorded({TraceKind::Delete, name, {}});
}

} // namespace ddl
