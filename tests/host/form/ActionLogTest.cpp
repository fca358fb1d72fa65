// The host's account of each user action, read back as a tree: events, the operations of their
// methods with the lines that called them, the default handling, what operations caused, the
// totals; the observers told before each operation runs, or of actions and their progress
// alone; a stop the user asks for; the limits of what is kept.

#include "tests/host/form/FormFixture.h"

#include "host/data/Cursor.h"
#include "host/form/ActionLog.h"
#include "host/text/Text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ddl::test {
namespace {

using ::testing::ElementsAre;

// outlineOf compares the file recorded with an operation to this path before it prints a line
// offset, so the string has to match the path the log records for calls made here. If the file
// moves, the tests that pass a `base` fail until this is changed with it.
constexpr std::string_view thisFile = "tests/host/form/ActionLogTest.cpp";

// One line per entry, indented by its depth: "op fruitList.selection 3 @+5", the line given
// from `base` when the operation was called from this file (no line when `base` is 0).
std::string outlineOf(const LogEntry& entry, std::uint32_t base) {
    // Two spaces for each level: an operation at depth 2 starts after four spaces, which is also
    // what the tests search for when they count lines beginning "    op ". The parentheses matter,
    // since braces would make a two-character string from the two values.
    std::string line(2u * entry.depth, ' ');
    const std::string object(entry.object);
    // An entry without text adds nothing, while one whose text is empty still adds the space, so
    // the two look different in a failed comparison.
    const std::string text = entry.hasText ? " " + std::string(entry.text) : "";
    switch (entry.kind) {
    case EntryKind::Action:
        line += std::string(entry.name) + " " + object + text;
        if (entry.number)
            line += " #" + std::to_string(*entry.number);
        break;
    case EntryKind::Event:
        // An event is listed even when the form has no method for it. The suffix comes after the
        // text, as in "event fruitField.keyChar a (no method)".
        line += "event " + object + "." + std::string(entry.name) + text +
                (entry.methodRan ? "" : " (no method)");
        break;
    case EntryKind::Operation:
        line += "op " + object + "." + std::string(entry.name) + text;
        if (entry.number)
            line += " " + std::to_string(*entry.number);
        // With a base of 0 neither the file nor the line is looked at, so the outline holds
        // wherever the call was made. Otherwise `base` must be a `__LINE__` taken above the calls,
        // for the offset to count forward from it.
        if (base != 0) {
            EXPECT_EQ(std::string_view(entry.source.file), thisFile) << line;
            line += " @+" + std::to_string(entry.source.line - base);
        }
        break;
    case EntryKind::Default:
        line += "default " + std::string(entry.name);
        break;
    case EntryKind::Box:
        line += "box " + std::string(entry.text) + ": " + std::string(entry.detail);
        break;
    // The part about entries not kept appears only when there are some, so the expectations of
    // actions within the limits end at the item count.
    case EntryKind::End:
        line += "end rows " + std::to_string(entry.totals.rowsRead) + " items " +
                std::to_string(entry.totals.itemsWritten);
        if (entry.totals.notKept > 0)
            line += " not kept " + std::to_string(entry.totals.notKept);
        break;
    // These kinds share one form and differ in the word entryKindName gives them, for example
    // "refused fruitField" or "delete #FIELD10".
    case EntryKind::Refused:
    case EntryKind::Posted:
    case EntryKind::Created:
    case EntryKind::Deleted:
        line += std::string(entryKindName(entry.kind)) + " " + object + text;
        break;
    }
    return line;
}

// Remembers every entry it is told of, and can act on one; it stops observing when it goes.
class Watcher : public ActionLog::Observer {
public:
    // Has to be written out, because declaring the deleted copy constructor takes away the
    // implicit default one.
    Watcher() = default;
    // The log is given this very object to call, so a copy would carry the log's pointer without
    // being registered there, and its destructor would ask for the removal of an observer that was
    // not added.
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    // The watchers are locals of the tests and go before the fixture's form does, so the log still
    // exists here. m_log is not reset when a test removes a watcher by hand, so removeObserver may
    // be called a second time for the same watcher.
    ~Watcher() override {
        if (m_log)
            m_log->removeObserver(*this);
    }
    // Only the last log is remembered for the destructor, so a watcher should watch one log.
    // Calling this again after a removal registers the watcher anew, perhaps with another hearing.
    void watch(ActionLog& log, ActionLog::Hearing hearing = ActionLog::Hearing::EveryEntry) {
        m_log = &log;
        log.addObserver(*this, hearing);
    }

    // The lines are made when the entry is told and are copies, so they outlast entries the log
    // drops later. They carry no source lines, since base is 0.
    std::vector<std::string> told;
    // Runs parallel to `told`: the number at an index belongs to the line at the same index.
    std::vector<std::uint64_t> sequences;
    // Both callbacks may stay empty. They are tested before each call because calling an empty
    // std::function throws.
    std::function<void(const LogEntry&)> onEntry;
    std::function<void(const ActionProgress&)> onProgress;

    void entryRecorded(ActionLog&, const LogEntry& entry) override {
        // The entry is noted before onEntry runs, so whatever the callback sets off is listed
        // after the entry that caused it.
        told.push_back(outlineOf(entry, 0));
        sequences.push_back(entry.sequence);
        if (onEntry)
            onEntry(entry);
    }
    // Progress is not an entry and leaves no line in `told`; a test sees it through onProgress
    // alone.
    void actionProgress(ActionLog&, const ActionProgress& progress) override {
        if (onProgress)
            onProgress(progress);
    }

private:
    ActionLog* m_log = nullptr;
};

class ActionLogTest : public FormTest {
protected:
    // The base class must build the form first, as log() reaches into it. Anything recorded while
    // it was built has a lower number than m_from and so stays out of outline().
    void SetUp() override {
        FormTest::SetUp();
        m_from = log().nextSequence();
    }

    ActionLog& log() { return form.actionLog(); }
    // What was kept since the test began (or since `mark`).
    std::vector<std::string> outline(std::uint32_t base = 0) {
        // Works from what the log still holds, not from what was told: entries dropped to make
        // room are missing here even when their number is above m_from.
        std::vector<std::string> lines;
        for (const LogEntry& entry : log().entries())
            if (entry.sequence >= m_from)
                lines.push_back(outlineOf(entry, base));
        return lines;
    }
    // Leaves the entries so far in the log and only moves the start of the outline past them.
    // Tests call it after their preparing clicks, so that the expected tree begins with the action
    // under test.
    void mark() { m_from = log().nextSequence(); }

    // The lowest sequence number outline() shows; the entry with exactly this number is included.
    std::uint64_t m_from = 0;
};

TEST_F(ActionLogTest, APressIsATreeOfTheOperationsItsMethodCalledEachWithItsLine) {
    // The expected "@+" numbers are physical lines counted from here: setCount stands three lines
    // down, message eight. A line added between this one and the last call of the method, even a
    // comment, shifts them. The loop runs twice over the same two calls, so +5 and +6 come twice.
    const std::uint32_t base = __LINE__;
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("fruitList");
        list.setCount(0);
        for (const char* item : {"Fig", "Kiwi"}) {
            list.setSelection(list.count() + 1);
            list.setValue(item);
        }
        self.message("Two fruits");
    });
    form.click("pressButton");
    // Reading list.count() leaves no entry, while setting it does. The End counts two items for
    // the two values written; neither emptying the list nor moving the selection adds to that.
    EXPECT_THAT(outline(base), ElementsAre("press pressButton",                //
                                           "  event pressButton.pushButton",   //
                                           "    op fruitList.count 0 @+3",     //
                                           "    op fruitList.selection 1 @+5", //
                                           "    op fruitList.value Fig @+6",   //
                                           "    op fruitList.selection 2 @+5", //
                                           "    op fruitList.value Kiwi @+6",  //
                                           "    op TestForm.message Two fruits @+8",
                                           "    default after", //
                                           "  end rows 0 items 2"));
    // The list's own work for the host (the design's items, a view's reading) is no operation.
    fruitList().setSelection(1);
    // The ten are the tree above: the press, its event, six operations, the default handling and
    // the End. A call made by the test itself, outside an action, adds no eleventh.
    EXPECT_EQ(outline(base).size(), 10u);
}

TEST_F(ActionLogTest, EveryWayOfPressingAButtonIsAPressAndAMouseDownInAFieldAClick) {
    form.onPushButton("pressButton", [](Form& self, Event&) { self.message("pressed"); });
    // The tree each way of pressing must give. It is compared without source lines, since
    // outline() is called with no base.
    const std::vector<std::string> press{"press pressButton", "  event pressButton.pushButton",
                                         "    op TestForm.message pressed", "    default after",
                                         "  end rows 0 items 0"};
    // Takes the key's own lines, beginning and End, and puts the press between them. Each
    // insertion goes before the last element, so the press lines keep their order; end() is asked
    // again each time because inserting invalidates iterators. The argument must hold at least the
    // End line.
    const auto within = [&](std::vector<std::string> outer) {
        // The press inside a key: one level deeper, before the key's own end.
        for (const std::string& line : press)
            outer.insert(outer.end() - 1, "  " + line);
        return outer;
    };
    // Here the key's action is already over when the press begins, so the press follows as a
    // second action at depth 0 and is not indented within the key.
    std::vector<std::string> spaceLetGo{"key pressButton Space", "  end rows 0 items 0"};
    spaceLetGo.insert(spaceLetGo.end(), press.begin(), press.end());
    struct Row {
        const char* name;
        bool buttonFocused;
        std::function<void()> act;
        std::vector<std::string> tree;
    };
    const std::vector<Row> rows{
        {"a click", false, [&] { form.click("pressButton"); }, press},
        {"the mouse down and up over it: the press only", false,
         [&] {
             form.mouseDown({"pressButton", 0});
             form.mouseUp({"pressButton", 0});
         },
         press},
        {"Enter on the focused button: a press within the key", true, [&] { form.key(Key::Enter); },
         within({"key pressButton Enter", "  end rows 0 items 0"})},
        {"Space on the focused button: pressed when let go", true, [&] { form.key(Key::Space); }, spaceLetGo},
        {"the mouse down in a field: a click with the move of focus in it",
         false,
         [&] {
             form.mouseDown({"fruitField", 0});
         },
         {"click fruitField", "  event fruitField.arrive (no method)", "    default after",
          "  end rows 0 items 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the focus the row before left behind, so that each row starts from the same state
        // and only the rows that ask for it find the button focused.
        form.moveFocus(nullptr);
        if (row.buttonFocused) {
            form.clickInto("labeledValue");
            form.tab(); // the button comes after the labeled field
        }
        // After the focusing above, whose own actions would otherwise head the tree.
        mark();
        row.act();
        EXPECT_EQ(outline(), row.tree);
    }
}

TEST_F(ActionLogTest, TheDefaultHandlingIsRecordedWhereItRan) {
    // `tree` holds only the lines between the event and the End; the loop below adds the lines
    // that all the rows share.
    struct Row {
        const char* name;
        KeyMethod method; // none: the field has no keyChar method
        std::vector<std::string> tree;
    };
    // Where the default handling stands tells when it ran: "default after" once the method is
    // done, "doDefault" one level beneath the call that asked for it. After a doDefault there is
    // no "default after", so it is not handled twice, and a doDefault following disableDefault
    // leaves no "default disabled" either.
    const std::array<Row, 5> rows{{
        {"no method", {}, {"    default after"}},
        {"a method that leaves the default alone", [](Form&, KeyEvent&) {}, {"    default after"}},
        {"doDefault: beneath the call",
         [](Form&, KeyEvent& e) { e.doDefault(); },
         {"    op fruitField.doDefault", "      default doDefault"}},
        {"disableDefault: not at all",
         [](Form&, KeyEvent& e) { e.disableDefault(); },
         {"    op fruitField.disableDefault", "    default disabled"}},
        {"doDefault after disableDefault: it runs, once",
         [](Form&, KeyEvent& e) {
             e.disableDefault();
             e.doDefault();
         },
         {"    op fruitField.disableDefault", "    op fruitField.doDefault", "      default doDefault"}},
    }};
    form.clickInto("fruitField");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The field keeps the focus through all the rows, so only the method changes. For the
        // first row this is an empty KeyMethod, and the event must then be marked as having none.
        form.onKeyChar("fruitField", row.method);
        mark();
        form.typeChar("a");
        std::vector<std::string> expected{"type fruitField a",
                                          row.method ? "  event fruitField.keyChar a"
                                                     : "  event fruitField.keyChar a (no method)"};
        expected.insert(expected.end(), row.tree.begin(), row.tree.end());
        expected.push_back("  end rows 0 items 0");
        EXPECT_EQ(outline(), expected);
    }
}

TEST_F(ActionLogTest, AMoveOfPageInAMethodStandsOverTheEventsItRaises) {
    // Offsets count from this line: setErrorCode is called on the next one and moveTo on the one
    // after, so nothing may be put between them.
    const std::uint32_t base = __LINE__;
    form.onCanDepart("fruitField", [](Form&, MoveEvent& e) { e.setErrorCode(ErrorCode::CanNotDepart); });
    form.onPushButton("pressButton", [](Form& self, Event&) { self.page("Page2").moveTo(); });
    form.clickInto("fruitField");
    // Keeps the entries of the click into fruitField out. That click is still needed: the field
    // must have the focus for the page move to ask it for leave to depart.
    mark();
    form.click("pressButton");
    // Each cause adds a level: the event stands beneath moveTo and the method's own operation
    // beneath the event. The refusal is recorded under moveTo too, and the press still goes on to
    // its default handling, so a refused move does not fail the method that asked for it.
    EXPECT_THAT(outline(base), ElementsAre("press pressButton",              //
                                           "  event pressButton.pushButton", //
                                           "    op Page2.moveTo @+2",        //
                                           "      event fruitField.canDepart",
                                           "        op fruitField.setErrorCode CanNotDepart @+1",
                                           "        default after",    //
                                           "      refused fruitField", //
                                           "    default after",        //
                                           "  end rows 0 items 0"));
    // The same page object, compared by address: the refusal left page 1 showing.
    EXPECT_EQ(&form.shownPage(), page1);
}

TEST_F(ActionLogTest, AFailedMethodShowsWhatItBuiltTakenDownAndItsError) {
    // The offsets +2 and +3 below are the create call and the failing selection, counted from
    // here. The failing operation is in the tree as well, because an operation is recorded before
    // it runs.
    const std::uint32_t base = __LINE__;
    form.onPushButton("pressButton", [](Form& self, Event&) {
        self.create(ObjectTool::FieldTool, 0, 0, 100, 100, self.page("Page1"));
        self.list("fruitList").setSelection(99);
    });
    form.click("pressButton");
    const std::vector<TraceRecord> boxes = view.records(TraceKind::Dialog);
    // An ASSERT, since boxes[0] is read next and an empty vector must end the test here.
    ASSERT_EQ(boxes.size(), 1u);
    // The field the method made is deleted before the box is shown, and the default handling runs
    // even so. The box's text is taken from what the view was shown, which leaves the wording of
    // the error to other tests; the title "Error" is fixed here.
    EXPECT_THAT(outline(base), ElementsAre("press pressButton",              //
                                           "  event pressButton.pushButton", //
                                           "    op TestForm.create Page1 @+2",
                                           "      create #FIELD10", //
                                           "    op fruitList.selection 99 @+3",
                                           "    delete #FIELD10", //
                                           "    box Error: " + boxes[0].detail,
                                           "    default after", //
                                           "  end rows 0 items 0"));
}

TEST_F(ActionLogTest, TheObserverIsToldOfEachEntryBeforeItsOperationRunsAndInputItLetsThroughWaits) {
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("fruitList");
        list.setCount(0);
        for (const char* item : {"Fig", "Kiwi", "Lime"}) {
            list.setSelection(list.count() + 1);
            list.setValue(item);
        }
    });
    Watcher watcher;
    std::vector<std::int64_t> countsSeen;
    bool clicked = false;
    watcher.onEntry = [&](const LogEntry& entry) {
        if (entry.kind == EntryKind::Operation && entry.name == "value")
            countsSeen.push_back(fruitList().count());
        // A user's click while the observer waits, and the log cleared from a pane: the click
        // runs after the action, the clearing keeps the action under way.
        if (!clicked && entry.kind == EntryKind::Operation) {
            // Set before the click, so that the operations of the second press do not ask for a
            // third. The test therefore sees exactly two presses.
            clicked = true;
            form.click("pressButton");
            log().clear();
        }
    };
    watcher.watch(log());
    form.click("pressButton");

    // Before each value write, the list holds the items written before it.
    EXPECT_THAT(countsSeen, ElementsAre(0, 1, 2, 0, 1, 2));
    const std::vector<std::string> one{"press pressButton",           "  event pressButton.pushButton",
                                       "    op fruitList.count 0",    "    op fruitList.selection 1",
                                       "    op fruitList.value Fig",  "    op fruitList.selection 2",
                                       "    op fruitList.value Kiwi", "    op fruitList.selection 3",
                                       "    op fruitList.value Lime", "    default after",
                                       "  end rows 0 items 3"};
    std::vector<std::string> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(watcher.told, both);
    // Told once per entry, each kept under the number it was told with.
    EXPECT_EQ(log().firstSequence(), watcher.sequences.front());
    // Sequence numbers run without gaps: eleven entries for each press, 22 for both.
    EXPECT_EQ(log().nextSequence() - log().firstSequence(), watcher.told.size());
    EXPECT_EQ(outline(), both);
}

TEST_F(ActionLogTest, PastTheLimitAnActionIsToldAndCountedButNotKept) {
    // The last of the three numbers is the one reached here: six entries of an action are kept,
    // and its End is kept beyond them.
    log().setLimits({64, 4096, 6});
    mark();
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("fruitList");
        list.setCount(0);
        for (int i = 1; i <= 10; ++i) {
            list.setSelection(i);
            list.setValue("Item " + std::to_string(i));
        }
    });
    Watcher watcher;
    watcher.watch(log());
    form.click("pressButton");
    // Kept: the action, its event and four of its 21 operations; then its End, with the
    // totals whole: 17 operations and the default handling not kept.
    EXPECT_THAT(outline(), ElementsAre("press pressButton",              //
                                       "  event pressButton.pushButton", //
                                       "    op fruitList.count 0",       //
                                       "    op fruitList.selection 1",   //
                                       "    op fruitList.value Item 1",  //
                                       "    op fruitList.selection 2",   //
                                       "  end rows 0 items 10 not kept 18"));
    // Every operation is told although most are not kept: one setCount and, for each of ten items,
    // a selection and a value, 1 + 2 * 10 = 21.
    EXPECT_EQ(std::count_if(watcher.told.begin(), watcher.told.end(),
                            [](const std::string& line) { return line.starts_with("    op "); }),
              21);
    // The press, its event, 21 operations, the default handling and the End make 25. Seven of them
    // are in the outline, which leaves the 18 the End reports.
    EXPECT_EQ(watcher.told.size(), 25u);
    // The limit touches only the account; the method's work is done in full.
    EXPECT_EQ(fruitList().count(), 10);
}

// A text longer than the account keeps is cut before the character that would cross its
// 4,096th byte, never inside one, so that what is shown of it is valid text.
TEST_F(ActionLogTest, ATextOverTheKeptLengthIsCutAtACharacterBoundary) {
    struct Row {
        const char* what;
        std::string text;
        std::size_t kept; // bytes
    };
    // `lead` moves the characters off their natural alignment, so that one of them falls across
    // the limit; without it, two-byte characters would end exactly on 4,096.
    auto repeated = [](std::string_view lead, std::string_view piece, std::size_t times) {
        std::string text(lead);
        for (std::size_t n = 0; n < times; ++n)
            text += piece;
        return text;
    };
    // The kept lengths follow from the widths. One byte and 2,047 pairs make 4,095, and the next
    // pair would end at 4,097. 1,365 characters of three bytes make 4,095. Two bytes and 1,023
    // characters of four make 4,094. 2,048 pairs fill 4,096 exactly, so nothing is given up there.
    const std::array rows{
        Row{"two-byte characters across the end", repeated("x", "\xC3\xA9", 3000), 4095},
        Row{"three-byte characters across the end", repeated("", "\xE2\x82\xAC", 2000), 4095},
        Row{"four-byte characters across the end", repeated("xx", "\xF0\x9F\x98\x80", 1500), 4094},
        Row{"a character ending at the last byte", repeated("", "\xC3\xA9", 3000), 4096},
        Row{"ASCII", std::string(5000, 'a'), 4096},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mark();
        // The row is captured by reference, which holds because the button is pressed within the
        // same pass of the loop; the next pass sets a new method.
        form.onPushButton("pressButton", [&row](Form& self, Event&) { self.message(row.text); });
        form.click("pressButton");
        // Empty until a message is found, which tells a missing entry from one with empty text.
        // The test on m_from passes over the messages of the earlier rows, which may still be in
        // the log.
        std::optional<std::string> kept;
        for (const LogEntry& entry : log().entries())
            if (entry.sequence >= m_from && entry.kind == EntryKind::Operation && entry.name == "message")
                kept = std::string(entry.text);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->size(), row.kept);
        EXPECT_TRUE(isValidText(*kept));
        EXPECT_EQ(row.text.compare(0, kept->size(), *kept), 0) << "the text's own beginning";
        EXPECT_EQ(form.status(), row.text) << "the status line has the whole text";
    }
}

TEST_F(ActionLogTest, TheOldestActionsGiveWayWhole) {
    // Sixteen entries in all, and up to sixteen for one action, so no single press of six is cut
    // short. Three presses would need eighteen; the third from last is dropped whole, though four
    // of its entries would still have fitted.
    log().setLimits({16, 1024, 16});
    int press = 0;
    form.onPushButton("pressButton", [&](Form& self, Event&) {
        // The counter goes into the text, so the outline shows which presses were kept and not
        // merely how many.
        self.message("press " + std::to_string(++press));
        self.list("fruitList").setSelection(press);
    });
    for (int i = 0; i < 5; ++i)
        form.click("pressButton");
    // Six entries a press: the ring of sixteen holds the last two presses, from an action on.
    EXPECT_THAT(outline(), ElementsAre("press pressButton", "  event pressButton.pushButton",
                                       "    op TestForm.message press 4", "    op fruitList.selection 4",
                                       "    default after", "  end rows 0 items 0", //
                                       "press pressButton", "  event pressButton.pushButton",
                                       "    op TestForm.message press 5", "    op fruitList.selection 5",
                                       "    default after", "  end rows 0 items 0"));
    // The number just before the oldest kept entry was given out once but is gone: contains()
    // denies it and find() returns nothing.
    EXPECT_FALSE(log().contains(log().firstSequence() - 1));
    EXPECT_FALSE(log().find(log().firstSequence() - 1).has_value());
    const std::optional<LogEntry> end = log().find(log().nextSequence() - 1);
    ASSERT_TRUE(end.has_value());
    // The twelve entries kept are numbered from firstSequence(). The second press begins six
    // further on, and its End names that entry as its parent.
    EXPECT_EQ(end->parent, log().firstSequence() + 6);
}

TEST_F(ActionLogTest, SwitchedOffTheLogKeepsNothingFromTheNextActionOn) {
    form.onPushButton("pressButton", [&](Form& self, Event&) {
        self.message("pressed");
        // Each press flips the switch while its own action is under way, so what decides whether a
        // press is recorded is the state in which it began.
        form.actionLog().setEnabled(!form.actionLog().enabled());
    });
    Watcher watcher;
    watcher.watch(log());
    form.click("pressButton"); // switches it off: this press is still recorded whole
    // Five entries: the press, its event, the message, the default handling and the End. Flipping
    // the switch is not an operation and has no line.
    const std::size_t first = outline().size();
    EXPECT_EQ(first, 5u);
    form.click("pressButton"); // switches it on again: not recorded
    EXPECT_EQ(outline().size(), first);
    EXPECT_EQ(watcher.told.size(), first);
    form.click("pressButton");
    // The third press began with the log on and is recorded whole, although its method switches
    // the log off again.
    EXPECT_EQ(outline().size(), 2 * first);
}

TEST_F(ActionLogTest, ACursorsStepsAreOperationsAndTheRecordsItReadsAreCounted) {
    // The records are written outside any action, so these cursor steps leave nothing in the
    // outline, even though the test does not call mark().
    data.createTable("Stock", {{"Key", "A5"}, {"Name", "A20"}}, "Key");
    {
        TCursor cursor(data);
        cursor.open("Stock");
        cursor.edit();
        for (const char* key : {"1", "2", "3"}) {
            cursor.insertRecord();
            cursor["Key"] = key;
            cursor["Name"] = std::string("Item ") + key;
        }
        cursor.endEdit();
    }
    // The whole scan stands on one line, four below this one, so the scan, its steps and the
    // values written in its body all show @+4.
    const std::uint32_t base = __LINE__;
    form.onPushButton("pressButton", [](Form& self, Event&) {
        TCursor stock(self.data());
        stock.open("Stock");
        stock.scan([&] { self.list("fruitList").setValue(String(stock["Name"])); });
        self.list("fruitList").setDataSource("[Stock.Name]");
    });
    form.click("pressButton");
    // The scan's body runs inside the scan, yet its steps and the values it writes are listed
    // beside it, at the same depth. Rows and items come to six each: three from the scan, and
    // three more when the list fills itself from the table's Name column.
    EXPECT_THAT(outline(base), ElementsAre("press pressButton",                 //
                                           "  event pressButton.pushButton",    //
                                           "    op Stock.open @+3",             //
                                           "    op Stock.scan @+4",             //
                                           "    op Stock.step 1 @+4",           //
                                           "    op fruitList.value Item 1 @+4", //
                                           "    op Stock.step 2 @+4",           //
                                           "    op fruitList.value Item 2 @+4", //
                                           "    op Stock.step 3 @+4",           //
                                           "    op fruitList.value Item 3 @+4", //
                                           "    op fruitList.dataSource [Stock.Name] @+5",
                                           "    default after", //
                                           "  end rows 6 items 6"));
}

TEST_F(ActionLogTest, TheUsersTimeInABoxIsNotTheHosts) {
    constexpr auto wait = std::chrono::milliseconds(300);
    // Runs while the box is up and stands in for a user who takes that long to answer.
    view.duringBox = [&] { std::this_thread::sleep_for(wait); };
    form.onPushButton("pressButton", [](Form& self, Event&) { self.msgInfo("Hello", "A box"); });
    // Measured around the whole click, so `took` includes the wait. If the press takes 305 ms, the
    // End may claim at most 5 ms; had the wait been counted, it would claim nearly all 305.
    const auto pressed = std::chrono::steady_clock::now();
    form.click("pressButton");
    const auto took = std::chrono::steady_clock::now() - pressed;
    const std::optional<LogEntry> end = log().find(log().nextSequence() - 1);
    ASSERT_TRUE(end.has_value());
    // The totals read next are those of an End, so the last entry must be one.
    ASSERT_EQ(end->kind, EntryKind::End);
    // At most what the press took less the box's wait, however fast the machine.
    EXPECT_LE(end->totals.elapsed, took - wait);
    EXPECT_THAT(outline(), ElementsAre("press pressButton", "  event pressButton.pushButton",
                                       "    op TestForm.msgInfo Hello", "      box Hello: A box",
                                       "    default after", "  end rows 0 items 0"));
}

TEST_F(ActionLogTest, AnObserverOfActionsHearsEachActionAndItsEndBesideOneOfEveryEntry) {
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("fruitList");
        list.setCount(0);
        list.setSelection(1);
        list.setValue("Fig");
    });
    Watcher every;
    Watcher actions;
    every.watch(log());
    actions.watch(log(), ActionLog::Hearing::Actions);
    // One observer of every entry is enough to make this true, whatever the others asked for.
    EXPECT_TRUE(log().toldEveryEntry());
    form.click("pressButton");
    form.clickInto("colourField");
    // Only the beginning and the End of each action reach this observer. The click into the field
    // is an action like the press, so it gives its own pair.
    EXPECT_THAT(actions.told, ElementsAre("press pressButton", "  end rows 0 items 1", //
                                          "focus colourField", "  end rows 0 items 0"));
    EXPECT_EQ(every.told.size(), outline().size()) << "the other observer hears every entry still";
    EXPECT_EQ(every.told, outline());

    // An observer removed while the observers are told hears nothing more; the others are told
    // as before.
    every.onEntry = [&](const LogEntry& entry) {
        // A press has three operations, so the removal is asked for three times; the later two
        // find the observer already gone.
        if (entry.kind == EntryKind::Operation)
            log().removeObserver(actions);
    };
    actions.told.clear();
    const std::size_t before = every.told.size();
    form.click("pressButton");
    EXPECT_THAT(actions.told, ElementsAre("press pressButton")) << "removed at the first operation";
    EXPECT_FALSE(log().observes(actions));
    // The press, its event, three operations, the default handling and the End: removing the other
    // observer in the midst of the telling cost this one nothing.
    EXPECT_EQ(every.told.size() - before, 7u);

    // With observers of actions alone, no entry is told but those.
    log().removeObserver(every);
    // The watcher was taken out during the press above, so it has to be registered again before it
    // hears anything.
    actions.watch(log(), ActionLog::Hearing::Actions);
    // The two questions differ here: somebody is listening, but nobody to every entry.
    EXPECT_FALSE(log().toldEveryEntry());
    EXPECT_TRUE(log().hasObservers());
    actions.told.clear();
    form.click("pressButton");
    EXPECT_THAT(actions.told, ElementsAre("press pressButton", "  end rows 0 items 1"));
}

TEST_F(ActionLogTest, ALongMethodsProgressIsToldAtItsOperationsWhileItRuns) {
    constexpr int items = 3000;
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("fruitList");
        list.setCount(0);
        for (int i = 1; i <= items; ++i) {
            list.setSelection(i);
            list.setValue("Item " + std::to_string(i));
        }
    });
    Watcher watcher;
    std::vector<std::int64_t> written;
    std::vector<std::int64_t> inList;
    // Compares two accounts at the same moment: the items the action's totals claim and those the
    // list really holds.
    watcher.onProgress = [&](const ActionProgress& progress) {
        EXPECT_EQ(progress.name, "press");
        EXPECT_EQ(progress.object, "pressButton");
        written.push_back(progress.sofar.itemsWritten);
        inList.push_back(fruitList().count());
    };
    watcher.watch(log(), ActionLog::Hearing::Actions);
    // With no interval to wait for, the count of operations alone decides when progress is told.
    log().setProgressInterval(std::chrono::nanoseconds(0));
    form.click("pressButton");
    // Every 256 operations of the method: two for each item.
    ASSERT_GE(written.size(), 2u * items / 256);
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    EXPECT_LT(written.back(), items) << "told while the method ran";
    EXPECT_EQ(written, inList) << "between operations: the list holds what was written so far";

    // Not before the interval has passed.
    written.clear();
    // The press is over long before an hour has passed, so the same method as before tells
    // nothing. `written` was emptied first, so anything in it would come from this press.
    log().setProgressInterval(std::chrono::hours(1));
    form.click("pressButton");
    EXPECT_TRUE(written.empty());
}

// A stop the user asks for while a long method runs (here from the progress an observer hears,
// as a window does when Escape is pressed): the method's next operation fails, every method
// under way ends as a failed one does, with one box, and what they wrote stays.
struct StopCase {
    const char* name;
    bool insideAnother; // the long loop runs in an arrive method that the press's method causes
};

// Takes the log helpers from ActionLogTest and adds only the parameter, so that both cases run
// through the same body.
class StopTest : public ActionLogTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, AStopFailsTheNextOperationOfEveryMethodUnderWayAndIsShownOnce) {
    // Long enough for the stop to land in the middle: 500 items take about 1,000 operations, some
    // 10,000 are needed for all, and progress is told every 256.
    const auto fill = [](Form& self) {
        List& list = self.list("fruitList");
        list.setCount(0);
        for (int i = 1; i <= 5000; ++i) {
            list.setSelection(i);
            list.setValue("Item " + std::to_string(i));
        }
    };
    if (GetParam().insideAnother)
        form.onArrive("fruitField", [&](Form& self, MoveEvent&) { fill(self); });
    form.onPushButton("pressButton", [&](Form& self, Event&) {
        // Made before the loop starts, so that the stop finds something of the method's to take
        // down.
        self.create(ObjectTool::FieldTool, 0, 0, 100, 100, self.page("Page1"));
        // In the nested case the action on the field brings its arrive method to run, and the loop
        // runs in there: two methods are under way when the stop comes, and both must end.
        if (GetParam().insideAnother)
            self.field("fruitField").action(FieldAction::EditDropDownList);
        else
            fill(self);
        self.message("Filled");
    });
    Watcher watcher;
    int asked = 0;
    watcher.onProgress = [&](const ActionProgress& progress) {
        // `asked` is counted only once 500 items are written, and only the first time makes the
        // request. A later telling, should there be one, does not ask again.
        if (progress.sofar.itemsWritten >= 500 && asked++ == 0) {
            EXPECT_TRUE(form.requestStop());
        }
    };
    watcher.watch(log(), ActionLog::Hearing::Actions);
    log().setProgressInterval(std::chrono::nanoseconds(0));
    form.click("pressButton");

    const std::vector<TraceRecord> boxes = view.records(TraceKind::Dialog);
    ASSERT_EQ(boxes.size(), 1u) << "one box for one stop";
    EXPECT_EQ(boxes[0].name, "Stopped") << "asked for, it is no error";
    // The box names the button's method in both cases, also when the loop that was stopped ran in
    // the field's arrive method.
    EXPECT_EQ(boxes[0].detail, "pushButton of pressButton: stopped by the user");
    EXPECT_GE(fruitList().count(), 500) << "what the method wrote stays";
    EXPECT_LT(fruitList().count(), 5000);
    EXPECT_EQ(form.find("#FIELD10"), nullptr) << "the field the method created is taken down";
    EXPECT_NE(form.status(), "Filled") << "the method that called the loop ended there too";
    EXPECT_FALSE(form.requestStop()) << "no method is under way";

    // The form goes on: the next press runs to its end (its arrive too, from another field).
    log().removeObserver(watcher);
    // Moves the focus off fruitField, so that in the nested case the next press makes that field
    // arrive again and fill the list.
    form.clickInto("colourField");
    form.click("pressButton");
    EXPECT_EQ(fruitList().count(), 5000);
    EXPECT_EQ(form.status(), "Filled");
    EXPECT_EQ(view.records(TraceKind::Dialog).size(), 1u);
}

// The case's name becomes part of the test's name, which googletest allows only letters, digits
// and underscores in.
INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest, ::testing::Values(StopCase{"InTheMethodItself", false}, StopCase{"InsideAnother", true}),
    [](const ::testing::TestParamInfo<StopCase>& row) { return std::string(row.param.name); });

TEST_F(ActionLogTest, AStopIsAskedOfARunningMethodOnlyAndNotWithTheAccountOff) {
    // Has three states: the method has not run, it was refused, it was granted. Comparing with
    // false below therefore also shows that the method ran, since an empty optional equals neither
    // value.
    std::optional<bool> askedInside;
    form.onPushButton("pressButton", [&](Form& self, Event&) {
        askedInside = self.requestStop();
        self.message("After the request");
    });
    EXPECT_FALSE(form.requestStop()) << "between actions";
    log().setEnabled(false);
    form.click("pressButton");
    EXPECT_EQ(askedInside, false) << "with the account off there is nowhere to look for it";
    EXPECT_EQ(form.status(), "After the request");
    log().setEnabled(true);
    form.click("pressButton");
    EXPECT_EQ(askedInside, true);
    const std::vector<TraceRecord> boxes = view.records(TraceKind::Dialog);
    // Of the two presses only the second was stopped; the first, whose request was refused, ran on
    // to its message and showed no box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].detail, "pushButton of pressButton: stopped by the user");
}

TEST_F(ActionLogTest, APageMoveIsAnActionOfItsOwn) {
    form.clickInto("fruitField");
    // The name is given in another case than the page's own, which the entry shows as "Page2": the
    // lookup does not mind case, and the log writes the object's name.
    form.showPage("page2");
    EXPECT_EQ(&form.shownPage(), page2);
    // The field with the focus is asked for leave and then told that it departs, both directly
    // beneath the page's action, since no method's operation caused them.
    EXPECT_THAT(outline(), ElementsAre("focus fruitField", "  event fruitField.arrive (no method)",
                                       "    default after", "  end rows 0 items 0", //
                                       "page Page2", "  event fruitField.canDepart (no method)",
                                       "    default after", "  event fruitField.depart (no method)",
                                       "    default after", "  end rows 0 items 0"));
    // A refused departure keeps the shown page.
    form.clickInto("farField");
    // The refused showPage returns as usual and simply leaves the page as it was, unlike the
    // unknown name below, which is an error.
    form.onCanDepart("farField", [](Form&, MoveEvent& move) { move.setErrorCode(ErrorCode::CanNotDepart); });
    form.showPage("Page1");
    EXPECT_EQ(&form.shownPage(), page2);
    EXPECT_EQ(errorOf([&] { form.showPage("NoSuchPage"); }), "page: no object is named \"NoSuchPage\"");
}

// With times asked for, each kept entry says when it came after its action began, in the order
// of recording, and the End's time is the action's; without, no entry carries one.
TEST_F(ActionLogTest, EntriesCarryTheirTimeSinceTheirActionBeganWhileTimesAreAskedFor) {
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("colourList");
        for (int item = 1; item <= 3; ++item) {
            list.setSelection(item);
            list.setValue("Grey");
        }
    });
    // Untimed first, then timed, on the same form: the setting takes effect for the next action,
    // and each pass looks only at its own entries.
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed);
        log().setTimesEntries(timed);
        mark();
        form.click("pressButton");
        std::vector<LogEntry> kept;
        for (const LogEntry& entry : log().entries())
            if (entry.sequence >= m_from)
                kept.push_back(entry);
        ASSERT_GT(kept.size(), 5u);
        for (const LogEntry& entry : kept)
            EXPECT_EQ(entry.sinceAction.has_value(), timed) << outlineOf(entry, 0);
        if (!timed)
            continue;
        // Neighbours may have equal times, as two entries can fall within one tick of the clock;
        // only going backwards is wrong.
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_LE(*kept[i - 1].sinceAction, *kept[i].sinceAction) << outlineOf(kept[i], 0);
        ASSERT_EQ(kept.back().kind, EntryKind::End);
        EXPECT_EQ(*kept.back().sinceAction, kept.back().totals.elapsed);
    }
}

// An action's End names the objects the form drew anew for it, each once, in the order they
// first changed: what its method wrote, and what the host's own handling changed (the typed
// character and the list following it, the caret, the field focus came to).
TEST_F(ActionLogTest, AnActionsEndNamesTheObjectsItChanged) {
    // The list is written again after the field, yet is expected once and in first place: what
    // counts is when an object first changed.
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& list = self.list("colourList");
        for (int item = 1; item <= 3; ++item) {
            list.setSelection(item);
            list.setValue("Grey");
        }
        self.field("labeledValue").setValue("set");
        list.setSelection(1);
    });
    struct Row {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> changed;
    };
    // The rows build on each other and must stay in this order: the character and the Home key go
    // to fruitField because the second row clicked into it. When the focus moves on, only the
    // field it comes to is named, not the one it left.
    const std::vector<Row> rows{
        {"a method writes a list and a field",
         [&] { form.click("pressButton"); },
         {"colourList", "labeledValue"}},
        {"a click into a field", [&] { form.clickInto("fruitField"); }, {"fruitField"}},
        {"a typed character", [&] { form.typeChar("C"); }, {"fruitField", "fruitList"}},
        {"a key that moves the caret", [&] { form.key(Key::Home); }, {"fruitField"}},
        {"focus moving on", [&] { form.clickInto("colourField"); }, {"colourField"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.action();
        // The action is over when this is read, so the newest entry is its End.
        const std::optional<LogEntry> end = log().find(log().nextSequence() - 1);
        ASSERT_TRUE(end && end->kind == EntryKind::End);
        std::vector<std::string> changed;
        std::string_view names = end->detail;
        while (!names.empty()) {
            // The names are parted by line feeds, with none after the last, so the search's npos
            // is clamped to the length. For "colourList\nlabeledValue" the first cut is 10 and 11
            // characters go; the second is 12, and the clamp below keeps remove_prefix from going
            // one past the end.
            const std::size_t cut = std::min(names.find('\n'), names.size());
            changed.emplace_back(names.substr(0, cut));
            names.remove_prefix(std::min(cut + 1, names.size()));
        }
        EXPECT_EQ(changed, row.changed);
    }
}

} // namespace
} // namespace ddl::test
