// Events and services: default handling run now, suppressed or after the method; posted
// actions; the hold on redraws; boxes; one method at a time; the form's open.

#include "tests/host/form/FormFixture.h"

#include <array>

namespace ddl::test {
namespace {

using ::testing::ElementsAre;

// Each row plays a method against a bare Event whose default is a counting callback, with no Form
// involved. finish() stands where the host ends a method: it runs the default unless that has
// already run or is suppressed.
TEST(EventRecordTest, TheDefaultRunsOnceAtMost) {
    struct Row {
        const char* name;
        std::function<void(Event&)> method;
        int runs;
    };
    // The last row shows that doDefault outweighs an earlier disableDefault. The first call raises
    // the count to 1, then the second call and finish() find the default already run and leave it
    // at 1.
    const std::array<Row, 6> rows{{
        {"neither: after the method", [](Event&) {}, 1},
        {"doDefault: once, now", [](Event& e) { e.doDefault(); }, 1},
        {"doDefault twice: still once",
         [](Event& e) {
             e.doDefault();
             e.doDefault();
         },
         1},
        {"disableDefault: never", [](Event& e) { e.disableDefault(); }, 0},
        {"doDefault, then disableDefault: the run stands",
         [](Event& e) {
             e.doDefault();
             e.disableDefault();
         },
         1},
        {"disableDefault, then doDefault: once, now",
         [](Event& e) {
             e.disableDefault();
             e.doDefault();
             e.doDefault();
         },
         1},
    }};
    Box self("self");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int runs = 0;
        // The event remembers whether its default has run, so each row needs a new one. The
        // callback holds `runs` by reference, which is why the counter is declared first.
        Event event(EventKind::PushButton, self, [&] { ++runs; });
        row.method(event);
        // This call gives the "neither" row its 1. For the row that only suppresses, it must leave
        // 0, and for the rows with doDefault it must not add a second run.
        event.finish();
        EXPECT_EQ(runs, row.runs);
    }
    EXPECT_EQ(eventName(EventKind::CanDepart), "canDepart");
    EXPECT_EQ(eventName(EventKind::KeyChar), "keyChar");
}

// The default of keyChar puts the character into the field. Reading the value before and after the
// row's calls therefore shows whether the default ran inside the method, and the value after
// typeChar shows whether it ran at all.
TEST_F(FormTest, TheMethodSeesTheTypedCharacterOnlyAfterDoDefault) {
    enum class Call { DoDefault, DisableDefault };
    struct Row {
        const char* name;
        std::vector<Call> calls; // in this order
        const char* seenBefore;
        const char* seenAfter;
        const char* valueAfter;
    };
    const std::array<Row, 4> rows{{
        {"neither", {}, "", "", "a"},
        {"doDefault", {Call::DoDefault}, "", "a", "a"},
        {"disableDefault", {Call::DisableDefault}, "", "", ""},
        // The method asks for the default by name after suppressing it: it runs, once.
        {"disableDefault, then doDefault twice",
         {Call::DisableDefault, Call::DoDefault, Call::DoDefault},
         "",
         "a",
         "a"},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The field holds only "" or "a" here, so a "?" left in either string would mean that the
        // method never ran.
        std::string before = "?";
        std::string after = "?";
        // Each pass attaches its method in place of the one before. That matters because the
        // captured strings and row belong to this pass only, and a doDefault left over from the
        // second row would spoil the third, which expects the field to stay empty.
        form.onKeyChar("colourField", [&](Form&, KeyEvent& eventInfo) {
            before = eventInfo.self<Field>().value();
            for (const Call call : row.calls) {
                if (call == Call::DoDefault)
                    eventInfo.doDefault();
                else
                    eventInfo.disableDefault();
            }
            after = eventInfo.self<Field>().value();
        });
        // The field keeps its text from pass to pass. Without this line the second row would end
        // with two characters instead of "a".
        colour->setValue("");
        form.clickInto("colourField");
        form.typeChar("a");
        EXPECT_EQ(before, row.seenBefore);
        EXPECT_EQ(after, row.seenAfter);
        EXPECT_EQ(colour->value(), row.valueAfter);
    }
}

// The method posts first and writes its message second, so the trace tells a posted action from
// one carried out on the spot: the message must come first although it was asked for last.
TEST_F(FormTest, PostedActionsAreCarriedOutAfterTheMethod) {
    form.onPushButton("pressButton", [](Form& f, Event&) {
        f.field("fruitField").postAction(FieldAction::DataRefresh);
        f.message("after posting");
    });
    form.click("pressButton");
    EXPECT_THAT(view.lines(TraceKind::Post), ElementsAre("post fruitField DataRefresh"));
    const auto& log = view.lines();
    // std::find gives end() for a line that is missing, and every real position is less than
    // end(). The comparison below would therefore pass without the posted line, but the check
    // above has already shown that it is there.
    const auto posted = std::find(log.begin(), log.end(), "post fruitField DataRefresh");
    const auto message = std::find(log.begin(), log.end(), "message after posting");
    EXPECT_LT(message, posted) << "the action waits for the method to end";
    EXPECT_EQ(log.back(), "redraw") << "and the field is redrawn with its value";

    view.clear();
    // No method is running now, so there is no end to wait for. The view was cleared first, so the
    // single line can only come from this call.
    fruit->postAction(FieldAction::DataRefresh);
    EXPECT_THAT(view.lines(TraceKind::Post), ElementsAre("post fruitField DataRefresh"))
        << "outside a method: at once";
}

TEST_F(FormTest, RedrawsAreCoalescedAndHeld) {
    // Outside any method every change shows at once, unless redraws are held.
    fruit->setValue("one");
    // The fixture clears the view after opening the form, so the count starts at 0 and this is the
    // redraw of the one setValue above.
    EXPECT_EQ(view.count("redraw"), 1);
    form.delayScreenUpdates(Hold::Yes);
    EXPECT_TRUE(form.redrawsHeld());
    // A new value, a moved selection and a replaced item are three changes that would each show at
    // once without the hold. The count stays at 1 through all of them and goes to 2 on release.
    fruit->setValue("two");
    fruitList().setSelection(3);
    fruitList().setValue("three");
    EXPECT_EQ(view.count("redraw"), 1);
    form.delayScreenUpdates(Hold::No);
    EXPECT_EQ(view.count("redraw"), 2) << "releasing the hold redraws once";
    form.delayScreenUpdates(Hold::No);
    EXPECT_EQ(view.count("redraw"), 2) << "releasing no hold redraws nothing";

    // A method's changes show in one redraw when it ends.
    view.clear();
    // This method sets no hold. Selecting one past the last item and then setting the value
    // appends, so the list grows from 10 to 1010 items in 2000 changes, and the end of the method
    // alone accounts for the one redraw.
    form.onPushButton("pressButton", [](Form& f, Event&) {
        List& list = f.list("fruitList");
        for (int i = 0; i < 1000; ++i) {
            list.setSelection(list.count() + 1);
            list.setValue("item");
        }
    });
    form.click("pressButton");
    EXPECT_EQ(view.count("redraw"), 1);
}

// The first value is still waiting to be drawn when the first box comes up, so a redraw precedes
// that box. The second value changes under the hold, so its box comes up with no redraw before it.
// A single redraw then covers both the release and the end of the method.
TEST_F(FormTest, ABoxShowsTheWindowAsItIsUnlessRedrawsAreHeld) {
    form.onPushButton("pressButton", [](Form& f, Event&) {
        f.field("fruitField").setValue("before the box");
        f.msgInfo("Note", "shown");
        f.delayScreenUpdates(Hold::Yes);
        f.field("fruitField").setValue("under the hold");
        f.msgInfo("Note", "held");
        f.delayScreenUpdates(Hold::No);
    });
    form.click("pressButton");
    EXPECT_THAT(view.lines(), ElementsAre("event pressButton.pushButton", "redraw", "dialog Note: shown",
                                          "dialog Note: held", "redraw"));
}

// Selection 0 is refused while the list has items, so the method ends on that line with its hold
// still set. If the hold outlived the method, later changes to the form would stay undrawn.
TEST_F(FormTest, AHoldLeftByAFailingMethodEndsWithIt) {
    form.onPushButton("pressButton", [](Form& f, Event&) {
        f.delayScreenUpdates(Hold::Yes);
        f.list("fruitList").setSelection(0);
    });
    form.click("pressButton");
    EXPECT_FALSE(form.redrawsHeld());
    EXPECT_THAT(view.lines(TraceKind::Dialog),
                ElementsAre("dialog Error: list.selection: fruitList has 10 items; 0 is out of range"));
}

// A method that fails half-way leaves the form's structure as it found it: the host, not the
// method, deletes the field it created, removes the table it added to the data model and
// releases the hold it set, before the error is shown. A table that was there before the press
// stays, and a method that ends normally keeps what it built.
TEST_F(FormTest, AFailedMethodLeavesNoFieldTableOrHoldOfItsOwn) {
    // Creating a table does not put it into the data model: a row that never adds Shelf expects
    // the model not to contain it. Only dmAddTable does that, and the model is what the host has
    // to restore.
    data.createTable("Stock", {{"Item", "A10"}}, "Item");
    data.createTable("Shelf", {{"Place", "A10"}}, "Place");
    struct Row {
        const char* why;
        bool fails;
        bool shelfBefore;
        bool fieldAfter;
        bool stockAfter;
    };
    const std::array<Row, 3> rows{{
        {"failed, nothing there before", true, false, false, false},
        {"failed, another table there before", true, true, false, false},
        {"ended normally", false, false, true, true},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Shelf is added from outside the method, so it is not the method's own and must survive
        // the failure. This tells a host that undoes the method's additions from one that simply
        // empties the model.
        if (row.shelfBefore)
            form.dmAddTable("Shelf");
        // The name is assigned inside the method before it can fail, so the test can still look
        // for the field after the host has deleted it.
        std::string made;
        form.onPushButton("pressButton", [&](Form& f, Event&) {
            f.dmAddTable("Stock");
            made = f.create(ObjectTool::FieldTool, 100, 100, 1000, 1000, f.page("Page1")).name();
            f.delayScreenUpdates(Hold::Yes);
            f.message("half-way");
            // The failure comes last, when the table, the field and the hold are all in place, so
            // each has something to be undone. In the row that does not fail, the hold is still
            // left set and must be gone afterwards too.
            if (row.fails)
                f.list("fruitList").setSelection(99);
        });
        // The number of children is taken before the press, as the measure for a structure left as
        // it was. A failing row must return to it, and the row that ends normally must show one
        // more, the created field.
        const std::size_t resting = page1->children().size();
        view.clear();

        form.click("pressButton");

        EXPECT_EQ(form.find(made) != nullptr, row.fieldAfter);
        EXPECT_EQ(page1->children().size(), resting + (row.fieldAfter ? 1 : 0));
        EXPECT_EQ(data.dataModel().contains("Stock"), row.stockAfter);
        EXPECT_EQ(data.dataModel().contains("Shelf"), row.shelfBefore);
        EXPECT_FALSE(form.redrawsHeld());
        EXPECT_EQ(form.status(), "half-way") << "what the method showed stays";
        if (row.fails && !row.shelfBefore) {
            // Taken down first, then the box over the form as it was.
            EXPECT_THAT(
                view.lines(),
                ElementsAre("event pressButton.pushButton", "create " + made, "message half-way",
                            "delete " + made, "redraw",
                            "dialog Error: list.selection: fruitList has 10 items; 99 is out of range"));
        }

        // Each row starts from the resting form.
        if (UIObject* left = form.find(made))
            static_cast<Field*>(left)->deleteObject();
        // Shelf can be left from the second row and Stock from the third. Only tables still in the
        // model are removed, since each row leaves a different set behind.
        for (const char* table : {"Stock", "Shelf"})
            if (data.dataModel().contains(table))
                form.dmRemoveTable(table);
    }
}

TEST_F(FormTest, InputDuringAMethodWaitsUntilItEnds) {
    // The keys typed later need a field to go to. Clicking the button does not take focus away
    // from colourField, so they reach it even though the button was pressed in between.
    form.clickInto("colourField");
    view.clear();
    form.onKeyChar("colourField", [](Form&, KeyEvent&) {});
    form.onPushButton("pressButton", [](Form& f, Event&) {
        f.msgInfo("Wait", "a key comes in while this box is up");
        f.message("method done");
    });
    // The fixture runs this inside msgInfo, while the button's method is still waiting for its box
    // to close. Both calls return without touching the field, and their input is kept for later.
    view.duringBox = [&] {
        form.typeChar("x");
        form.key(Key::Left);
        EXPECT_EQ(colour->value(), "") << "nothing of it runs while the method runs";
    };
    form.click("pressButton");
    EXPECT_THAT(view.lines(TraceKind::Event),
                ElementsAre("event pressButton.pushButton", "event colourField.keyChar"));
    const auto& log = view.lines();
    EXPECT_LT(std::find(log.begin(), log.end(), "message method done"),
              std::find(log.begin(), log.end(), "event colourField.keyChar"));
    // Typing "x" moves the caret to 1 and Left brings it back to 0. In the opposite order Left
    // would have nothing to pass and "x" would leave the caret at 1, so the caret shows the order
    // as well as the result.
    EXPECT_EQ(colour->value(), "x");
    EXPECT_EQ(colour->caret(), 0) << "the waiting keys run in the order they came";
}

TEST_F(FormTest, QueuedInputThatFailsIsShownAsAnError) {
    form.onPushButton("pressButton", [](Form& f, Event&) { f.msgInfo("Wait", "box"); });
    // The bad name is given while the method is running, so the error cannot come out of this
    // call; it comes up in a box once the method has ended. The fixture lets the callback go
    // before running it, so the second box does not click again.
    view.duringBox = [&] { form.clickInto("noSuchField"); };
    form.click("pressButton");
    EXPECT_THAT(view.lines(TraceKind::Dialog),
                ElementsAre("dialog Wait: box", "dialog Error: field: no object is named \"noSuchField\""));
    EXPECT_THAT(view.boxKinds, ElementsAre(BoxKind::Information, BoxKind::Error))
        << "an error's box is shown as an error, a method's box as information";
}

TEST_F(FormTest, OpenRaisesTheFormsOpenAndShowsTheFirstPage) {
    // SetUp has already opened the form on Page1. Moving to Page2 first makes the return to the
    // first page a real change that the trace can show.
    ASSERT_TRUE(page2->moveTo());
    // This starts as true so that only a method that really ran can turn it to false.
    bool preFilter = true;
    form.onOpen([&](Form& f, Event& eventInfo) {
        preFilter = eventInfo.isPreFilter();
        f.message("");
        f.list("noSuchList");
    });
    view.clear();
    form.open();
    EXPECT_FALSE(preFilter);
    // The open method fails at its last call, and the error box comes before the page line. A
    // failing open method therefore does not keep the first page from being shown.
    EXPECT_THAT(view.lines(),
                ElementsAre("event TestForm.open", "message",
                            "dialog Error: list: no object is named \"noSuchList\"", "page Page1", "redraw"));
    EXPECT_EQ(&form.shownPage(), page1);
}

// This form has neither pages nor a view. Opening it and pressing Tab must do nothing rather than
// fail, while asking for the shown page is an error because there is none to return.
TEST(FormWithoutPagesTest, OpensQuietly) {
    TempDir dir;
    PrivateDirectory privateDir;
    DataServices data{dir.path(), privateDir.path()};
    Form form{"Empty", data};
    form.open();
    EXPECT_EQ(errorOf([&] { form.shownPage(); }), "shownPage: the form Empty has no pages");
    form.tab();
    EXPECT_EQ(form.focusedField(), nullptr);
}

} // namespace
} // namespace ddl::test
