#pragma once

// A small form built through Form::add, with a view that writes down what the form tells it.
//
// Page1: title, a panel with two drop-down fields (fruitField with ten foods, colourField with
// three colours), a labeled field and a button; a text. Page2: one drop-down field and a button.

#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/form/TraceRecorder.h"
#include "host/text/HostError.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ddl::test {

// The fixture's own ten items, shaped like the stored food lists of pages 2 and 3 but not read
// from the design: the host's tests pin them by position and do not follow the design.
inline const std::vector<std::string> foods{"Apple",  "Bagle",   "Cantalope",    "Carrot",   "Cookie",
                                            "Maguro", "Mirugai", "Mirugai maki", "Tzatziki", "Unagi"};

// Writes down every notice as a TraceRecord, in order, and can act during a modal box.
class RecordingView : public TraceRecorder {
public:
    // Runs inside the modal box, as a user's input from its event loop would.
    std::function<void()> duringBox;
    // The kind of every box, in order.
    std::vector<BoxKind> boxKinds;

    void msgInfo(const std::string& title, const std::string& text, BoxKind kind) override {
        TraceRecorder::msgInfo(title, text, kind);
        boxKinds.push_back(kind);
        if (duringBox) {
            auto once = std::move(duringBox);
            duringBox = nullptr;
            once();
        }
    }
};

// Runs `body` and returns the HostError's text ("" when none is thrown).
template <class Body> std::string errorOf(Body&& body) {
    try {
        body();
    } catch (const HostError& error) {
        return error.what();
    }
    return "";
}

template <class T> T& addTo(Form& form, UIObject& container, std::string name, Rect rect) {
    auto object = std::make_unique<T>(std::move(name));
    object->setRect(rect);
    return static_cast<T&>(form.add(container, std::move(object)));
}

inline Field& addDropDown(Form& form, UIObject& container, const std::string& stem, Rect rect,
                          std::vector<std::string> items) {
    Field& field = addTo<Field>(form, container, stem + "Field", rect);
    List& list = addTo<List>(form, field, stem + "List", {1770, 15, 255, 330});
    list.setItems(std::move(items));
    return field;
}

class FormTest : public ::testing::Test {
protected:
    TempDir dir;
    PrivateDirectory privateDir;
    DataServices data{dir.path() / "work", privateDir.path()};
    Form form{"TestForm", data};
    RecordingView view;

    Page* page1 = nullptr;
    Page* page2 = nullptr;
    Box* panel = nullptr;
    Field* fruit = nullptr;
    Field* colour = nullptr;
    Field* labeled = nullptr;
    Field* farField = nullptr;

    void SetUp() override {
        page1 = &addTo<Page>(form, form, "Page1", {0, 0, 11370, 6630});
        page2 = &addTo<Page>(form, form, "Page2", {0, 0, 11370, 6630});

        Text& title = addTo<Text>(form, *page1, "#TEXT1", {420, 60, 10305, 780});
        title.setText("Page One");
        title.setStyle(StyleRole::Title);
        panel = &addTo<Box>(form, *page1, "Panel1", {100, 1000, 5000, 945});
        fruit = &addDropDown(form, *panel, "fruit", {200, 300, 2100, 420}, foods);
        colour = &addDropDown(form, *panel, "colour", {2400, 300, 2100, 420}, {"Red", "Green", "Blue"});
        labeled = &addTo<Field>(form, *page1, "labeledValue", {100, 2500, 2700, 430});
        Text& label = addTo<Text>(form, *labeled, "#TEXT4", {105, 95, 1000, 240});
        label.setText("Test Value :");
        label.setStyle(StyleRole::Label);
        addTo<EditRegion>(form, *labeled, "#EDITREGION5", {1230, 95, 1365, 240});
        Button& button = addTo<Button>(form, *page1, "pressButton", {4740, 5700, 1410, 495});
        Text& buttonLabel = addTo<Text>(form, button, "#TEXT6", {420, 127, 570, 240});
        buttonLabel.setText("Press");
        buttonLabel.setStyle(StyleRole::Label);

        farField = &addDropDown(form, *page2, "far", {200, 300, 2100, 420}, {"One", "Two"});
        addTo<Button>(form, *page2, "#BUTTON9", {3855, 4695, 1410, 495});

        form.setView(&view);
        form.open();
        view.clear();
    }

    List& fruitList() const { return fruit->dropDownList(); }
    void type(std::string_view text) {
        // One key per character, as the user types them (ASCII in these tests).
        for (char c : text)
            form.typeChar(std::string(1, c));
    }
};

} // namespace ddl::test
