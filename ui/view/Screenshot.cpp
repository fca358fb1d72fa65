/*
 * Paints the form into an off-screen image the size of the view, lays an open list's popup over it
 * with the same painter, then encodes the image to the file.
 */
#include "ui/view/Screenshot.h"

#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "ui/view/Application.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace ddl {

void renderScreenshot(Form& form, const std::string& file) {
    if (file.empty())
        throw HostError("screenshot", "the screenshot needs a file name");
    // Drawing text and making the popup widget both need a Qt application to exist first.
    ensureApplication();

    const QSize size = view::viewSize(form);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::white);
    QPainter painter(&image);
    view::paintView(painter, form);

    const List* open = form.openList();
    // A list open on a page other than the shown one is left out.
    if (open && open->visible() && !form.pages().empty() && open->page() == &form.shownPage()) {
        // The same popup as in the window, drawn where the window would show it.
        ListPopup popup;
        popup.present(open, size);
        // Without this offset the popup would land in the image's top-left corner.
        popup.render(&painter, popup.geometry().topLeft());
    }
    painter.end();

    QImageWriter writer(view::toQString(file), "png");
    if (!writer.write(image))
        throw HostError("screenshot",
                        "cannot write the screenshot " + file + ": " + writer.errorString().toStdString());
}

} // namespace ddl
