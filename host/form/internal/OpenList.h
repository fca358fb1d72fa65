#pragma once

// The one list that is dropped down, and the item Escape puts back in it. This class alone
// writes that state; the rest of the form tells it what happened through the inputs below.
//
// Escape (or AltUp, F4, a press beside every control) puts back the item that was current when
// the user last saw the list settle: when it opened, or when an operation ended, unless the
// user had browsed it since. What a method does to the list, and a change to its field's text,
// stand: Escape goes back no further than that.

#include "host/form/Key.h"

#include <cstdint>

namespace ddl {

class FormCore;
class Field;
class List;
class Page;

class OpenList {
public:
    explicit OpenList(FormCore& core) : m_core(core) {}
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;

    // The list that is dropped down, if any.
    List* list() const { return m_list; }
    // Opens `list`, closing another that is open.
    void open(List& list);
    // Closes the open list, keeping its current item (an item chosen, focus gone).
    void close();
    // Closes it and puts back the item Escape keeps: the user chose nothing.
    void cancel();
    // The keys an open list takes, and one of them pressed.
    static bool takes(Key key);
    void key(Key key);
    // The user chose item `item` (from 1) of the open list with the pointer.
    void pick(std::int64_t item);

    // Inputs. The user browsed (moved the current item with the list's keys). A field's text
    // changed, or a method ran: what they did to the list stands. An operation ended: unless
    // the user has browsed, the item current now is the one Escape puts back. A field lost
    // focus or is deleted, a page was shown: a list that belongs to neither closes.
    void browsed() { m_browsed = true; }
    void textChanged() { m_browsed = false; }
    void methodRan() { m_browsed = false; }
    void operationEnded();
    void fieldLeft(const Field& field);
    void pageShown(const Page& page);

private:
    enum class Closing { Keep, Restore };
    void close(Closing closing);
    void browseTo(std::int64_t item);

    FormCore& m_core;
    List* m_list = nullptr;
    std::int64_t m_restoreSelection = 0;
    bool m_browsed = false;
};

} // namespace ddl
