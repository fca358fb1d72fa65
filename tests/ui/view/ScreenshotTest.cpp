// Screenshots: the shown page drawn to a PNG with no display, probed at design coordinates so
// that a slip in the layout or the colours fails.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "ui/view/PagePainter.h"
#include "ui/view/Screenshot.h"

#include <array>

namespace ddl::test {
namespace {

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        m_session = std::make_unique<Session>(m_dir.path());
        m_session->open();
    }

    Form& form() { return m_session->form(); }

    QImage take() {
        const std::string file = (m_dir.path() / "shot.png").string();
        renderScreenshot(form(), file);
        QImage image(QString::fromStdString(file));
        EXPECT_FALSE(image.isNull());
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // The pixel at a point given in twips on the page.
    static QRgb at(const QImage& image, int xTwips, int yTwips) {
        return image.pixel(xTwips / view::twipsPerPixel, yTwips / view::twipsPerPixel) & 0xffffff;
    }

    TempDir m_dir;
    std::unique_ptr<Session> m_session;
};

constexpr QRgb purple = 0x800080;
constexpr QRgb cyan = 0x00ffff;
constexpr QRgb grey = 0xc0c0c0;

TEST_F(Screenshot, PageOneAtDesignCoordinates) {
    const QImage image = take();
    EXPECT_EQ(image.size(), QSize(758, 442 + view::statusLineHeight));

    struct Probe {
        const char* what;
        int x, y; // twips on the page
        QRgb colour;
    };
    // Points inside panels but clear of their children.
    constexpr std::array probes{
        Probe{"Example1, right of its button", 495 + 4830, 1170 + 100, purple},
        Probe{"Example2, below its heading", 495 + 60, 2752 + 880, purple},
        Probe{"Example6, left of its button", 5520 + 2360, 4319 + 100, purple},
        Probe{"Example4, left edge inside", 5505 + 45, 1170 + 600, purple},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(at(image, probe.x, probe.y), probe.colour) << probe.what;

    // The heading "Example 1": purple behind, with cyan letters.
    const QRect heading = view::pixelRect(form().text("#TEXT8").pageRect());
    EXPECT_GT(countColour(image, heading, cyan), 40);
    EXPECT_GT(countColour(image, heading, purple), heading.width() * heading.height() / 3);
    // The title's black ink stands in its rectangle, in its left half (the text starts there).
    const QRect title = view::pixelRect(form().text("#TEXT3").pageRect());
    EXPECT_GT(countDark(image, title.adjusted(0, 0, -title.width() / 2, 0)), 1000);
    // And nothing dark stands between the title and the first row of panels.
    EXPECT_EQ(countDark(image, QRect(QPoint(0, title.bottom() + 8), QPoint(757, 1170 / 15 - 2))), 0);
}

TEST_F(Screenshot, PageThreeEditRegionsAreGrey) {
    ASSERT_TRUE(form().page("Page2_Uses").moveTo());
    ASSERT_TRUE(form().page("Page3_ValChecks").moveTo());
    const QImage image = take();
    for (const char* region : {"#EDITREGION52", "#EDITREGION60"}) {
        const QRect r = view::pixelRect(form().object(region).pageRect());
        EXPECT_EQ(image.pixel(r.center()) & 0xffffff, grey) << region;
        EXPECT_EQ(countColour(image, r, grey), r.width() * r.height())
            << region << " is blank and grey all over";
    }
    const QRect heading = view::pixelRect(form().text("#TEXT48").pageRect()); // " Example 13 "
    EXPECT_GT(countColour(image, heading, cyan), 40);
}

TEST_F(Screenshot, ShowsTheOpenListAndTheStatusLine) {
    form().click("#BUTTON5"); // "Load from table" opens loadDropDownList1
    form().message("Loaded");
    ASSERT_NE(form().openList(), nullptr);
    const QImage image = take();

    const QRect field = view::pixelRect(form().field("loadDropDownField1").pageRect());
    // Below the field stands the list, with its current item highlighted.
    const QRect below(field.left(), field.bottom() + 1, field.width(), 200);
    EXPECT_GT(countColour(image, below, view::highlightColor.rgb()), 100);
    EXPECT_GT(countDark(image, view::statusLineRect(form()).adjusted(3, 4, -3, -3)), 20);
}

// A label whose rectangle holds more than one line wraps within its own width: none of its ink
// stands in its button beside it (the label of Example 6's button overhung its rectangle when
// it wrapped within the button's).
TEST_F(Screenshot, ButtonLabelsWrapWithinTheirOwnRectangles) {
    const QImage image = take();
    for (const char* label : {"#TEXT106", "#TEXT32", "#TEXT26"}) {
        SCOPED_TRACE(label);
        const Text& text = form().text(label);
        const QRect own = view::pixelRect(text.pageRect());
        const QRect face = view::pixelRect(text.parent()->pageRect()).adjusted(2, 2, -2, -2);
        EXPECT_GT(countDark(image, own), 100) << "the label is drawn";
        EXPECT_EQ(
            countDark(image, QRect(QPoint(face.left(), face.top()), QPoint(own.left() - 1, face.bottom()))),
            0);
        EXPECT_EQ(
            countDark(image, QRect(QPoint(own.right() + 1, face.top()), QPoint(face.right(), face.bottom()))),
            0);
    }
}

TEST_F(Screenshot, HiddenObjectsAreNotDrawn) {
    form().object("Example1").setVisible(false);
    const QImage image = take();
    const QRect panel = view::pixelRect(form().object("Example1").pageRect());
    EXPECT_EQ(countColour(image, panel, purple), 0);
    EXPECT_EQ(countColour(image, panel, cyan), 0);
    EXPECT_EQ(countColour(image, panel, 0xffffff), panel.width() * panel.height()) << "bare page";
    // Its neighbour is still drawn.
    EXPECT_EQ(at(image, 495 + 4830, 2752 + 100), purple);
}

TEST_F(Screenshot, AnUnwritableFileIsAClearError) {
    const std::string file = (m_dir.path() / "no such folder" / "shot.png").string();
    try {
        renderScreenshot(form(), file);
        ADD_FAILURE() << "no error for an unwritable file";
    } catch (const HostError& error) {
        EXPECT_EQ(error.operation(), "screenshot");
        EXPECT_NE(error.reason().find(file), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace ddl::test
