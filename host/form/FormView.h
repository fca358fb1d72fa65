#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ddl {

class UIObject;
class Field;
class List;
class Page;

// Which box a view shows: an outcome the form reports (msgInfo), or a host error.
enum class BoxKind { Information, Error };

// What the form tells whoever shows it: the desktop window, or the script driver. Every
// callback has an empty default, so a view overrides only what it shows.
class FormView {
public:
    virtual ~FormView() = default;

    // An information box (msgInfo), or a host error's box titled "Error". Modal: the call
    // returns when the user has dismissed it.
    virtual void msgInfo(const std::string& title, const std::string& text, BoxKind kind) {
        (void)title, (void)text, (void)kind;
    }

    // Something drawn changed. Not called while delayScreenUpdates holds redraws; releasing the
    // hold calls it once.
    virtual void redraw() {}
    // What the next redraw() must show anew: `object` (its text, value, selection or look),
    // or anything at all for nullptr (objects moved, added or taken away, another page). Called
    // as the changes happen, also while redraws are held, so that a view can draw again only
    // what changed.
    virtual void objectChanged(const UIObject* object) { (void)object; }
    // The status line changed. Told as it happens, also in the middle of a method, so that a
    // view can show a method's progress at once (unless redraws are held).
    virtual void statusChanged(const std::string& text) { (void)text; }
    virtual void pageShown(Page& page) { (void)page; }
    virtual void listOpened(List& list) { (void)list; }
    virtual void listClosed(List& list) { (void)list; }
    // Items `first` to `last` (from 1) of `list` changed, were added or were dropped (the list
    // then holds more or fewer items than before). Called for every change, also while
    // redraws are held, so that a view can show only what changed; redraw() still follows.
    virtual void listItemsChanged(const List& list, std::int64_t first, std::int64_t last) {
        (void)list, (void)first, (void)last;
    }
    // Focus moved to a field or a button of the shown page, or to no object (nullptr).
    virtual void focusChanged(UIObject* object) { (void)object; }

    // How many rows of the open list the view shows at once: Page Up and Page Down move the
    // current item by that many.
    virtual std::int64_t listPageRows(const List& list) const {
        (void)list;
        return 8;
    }

    // For tracing.
    virtual void refused(Field& field) { (void)field; }
    virtual void eventRun(UIObject& object, std::string_view event) { (void)object, (void)event; }
    virtual void actionCarriedOut(Field& field, std::string_view action) { (void)field, (void)action; }
    virtual void objectCreated(UIObject& object) { (void)object; }
    virtual void objectDeleted(const std::string& name) { (void)name; }
};

} // namespace ddl
