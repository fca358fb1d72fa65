#include "ui/view/ListPopup.h"

#include "host/form/Object.h"
#include "ui/view/ListModel.h"
#include "ui/view/PagePainter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>

#include <algorithm>

namespace ddl {

ListPopup::ListPopup(QWidget* parent) : QListView(parent), m_model(new ListModel(this)) {
    setModel(m_model);
    // Every row has the height of the first: the view then lays out a million rows without
    // asking for each one.
    setUniformItemSizes(true);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFont(view::fontFor(fieldValueStyle(), this));
    // One item or the other may not fit even the window; it ends in an ellipsis.
    // The current item looks the same whether or not the window is active, and like the
    // selected text of a field.
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, view::highlightColor);
        colours.setColor(group, QPalette::HighlightedText, view::highlightTextColor);
        colours.setColor(group, QPalette::Base, view::listBaseColor);
    }
    setPalette(colours);
    // Clicks on items belong to the host; the view must not move its selection by itself.
    viewport()->installEventFilter(this);
    hide();
}

const List* ListPopup::list() const {
    return m_model->list();
}

void ListPopup::itemsChanged(std::int64_t first, std::int64_t last) {
    m_model->itemsChanged(first, last);
}

void ListPopup::present(const List* list, QSize viewSize, qreal zoom) {
    if (zoom != m_zoom) {
        m_zoom = zoom;
        QFont zoomed = view::fontFor(fieldValueStyle(), this);
        zoomed.setPointSizeF(zoomed.pointSizeF() * zoom);
        setFont(zoomed);
        m_textMargin = -1;
        m_textWidths.clear();
        forgetWidths();
    }
    if (list != m_model->list()) {
        m_model->setList(list);
        forgetWidths();
    } else if (m_model->refresh()) {
        forgetWidths();
    }
    if (!list)
        return;
    setGeometry(placeFor(*list, viewSize));
    followSelection(*list);
}

void ListPopup::followSelection(const List& list) {
    const std::int64_t selection = list.selection();
    if (selection >= 1 && selection <= m_model->rowCount()) {
        const QModelIndex current = m_model->index(static_cast<int>(selection - 1));
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        scrollTo(current, QAbstractItemView::EnsureVisible);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

int ListPopup::visibleRows() const {
    const int rowHeight = m_model->rowCount() > 0 ? sizeHintForRow(0) : 0;
    if (rowHeight <= 0)
        return maxRows;
    return std::max(1, viewport()->height() / rowHeight);
}

int ListPopup::itemWidth(int row) const {
    if (const auto known = m_itemWidths.find(row); known != m_itemWidths.end())
        return known->second;
    const QModelIndex index = m_model->index(row);
    const QString text = index.data(Qt::DisplayRole).toString();
    // A text of one line needs the font's advance for it, rounded up, with the delegate's
    // margins around it (taken from the first such row the delegate lays out itself): never
    // less than the delegate's own text layout gives, so no row ends in an ellipsis, at a
    // fraction of the cost of a layout with all of the delegate's options.
    const bool oneLine =
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    int width = 0;
    if (oneLine && m_textMargin >= 0) {
        // Many lists repeat their texts (a region per record, say): each is measured once.
        const auto known = m_textWidths.constFind(text);
        if (known != m_textWidths.cend()) {
            width = *known;
        } else {
            width = qCeil(QFontMetricsF(font()).horizontalAdvance(text)) + m_textMargin;
            m_textWidths.insert(text, width);
        }
    } else {
        width = sizeHintForIndex(index).width();
        // The delegate rounds its text's width to the nearest pixel. A text with blanks at an
        // end is no measure of the margins: its advance counts them, its layout does not.
        const bool plain = oneLine && !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
        if (plain)
            m_textMargin = std::max(0, width - qRound(QFontMetricsF(font()).horizontalAdvance(text)));
    }
    // Bounded: a key that walks a long list measures a few new rows each time.
    if (m_itemWidths.size() >= 8192)
        m_itemWidths.clear();
    if (m_textWidths.size() >= 8192)
        m_textWidths.clear();
    m_itemWidths.emplace(row, width);
    return width;
}

void ListPopup::forgetWidths() {
    m_sampledWidth = -1;
    m_itemWidths.clear();
}

int ListPopup::widthNeeded(const List& list) const {
    // Measured as the item view's delegate lays a row out (its text margins, and the text's
    // width rounded up), since a row a pixel short of that ends in an ellipsis.
    const auto count = static_cast<std::size_t>(m_model->rowCount());
    int widest = 0;
    const auto measure = [&](std::size_t item) { widest = std::max(widest, itemWidth(static_cast<int>(item))); };
    // A long list is measured on a sample, so that opening a million items stays quick: items
    // spread evenly over the whole list, the last one, and those around the current item (the
    // rows seen first).
    constexpr std::size_t sampleSize = 512;
    if (count <= sampleSize) {
        for (std::size_t item = 0; item < count; ++item)
            measure(item);
    } else {
        // The spread-out part stays the same while the items do.
        if (m_sampledWidth < 0) {
            const std::size_t stride = count / sampleSize;
            for (std::size_t item = 0; item < count; item += stride)
                measure(item);
            measure(count - 1);
            m_sampledWidth = widest;
        }
        widest = m_sampledWidth;
        const auto current = static_cast<std::size_t>(
            std::clamp<std::int64_t>(list.selection() - 1, 0, static_cast<std::int64_t>(count) - 1));
        const std::size_t from = current > std::size_t(maxRows) ? current - maxRows : 0;
        for (std::size_t item = from; item < std::min(count, current + maxRows + 1); ++item)
            measure(item);
    }
    const int scrollBar =
        m_model->rowCount() > maxRows ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    return widest + scrollBar + 2 * frameWidth();
}

QRect ListPopup::placeFor(const List& list, QSize viewSize) const {
    const QRect onPage = view::pixelRect(list.field().pageRect());
    const QRect field(
        QPoint(qRound(onPage.left() * m_zoom), qRound(onPage.top() * m_zoom)),
        QPoint(qRound((onPage.right() + 1) * m_zoom) - 1, qRound((onPage.bottom() + 1) * m_zoom) - 1));
    const int rowHeight =
        std::max(1, m_model->rowCount() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2);
    const int chrome = 2 * frameWidth();
    const int wanted = std::clamp(m_model->rowCount(), 1, maxRows);
    const int below = (viewSize.height() - (field.bottom() + 1) - chrome) / rowHeight;
    const int above = (field.top() - chrome) / rowHeight;
    int rows = std::min(wanted, std::max(below, 1));
    int top = field.bottom() + 1;
    if (below < std::min(wanted, 3) && above > below) {
        rows = std::min(wanted, above);
        top = field.top() - rows * rowHeight - chrome;
    }
    const int width = std::min(std::max({field.width(), qRound(60 * m_zoom), widthNeeded(list)}),
                               std::max(1, viewSize.width()));
    const int left = std::clamp(field.left(), 0, std::max(0, viewSize.width() - width));
    return QRect(left, top, width, rows * rowHeight + chrome);
}

void ListPopup::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
}

void ListPopup::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
}

bool ListPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport())
        return QListView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = indexAt(mouse->position().toPoint());
            if (index.isValid())
                emit itemClicked(std::int64_t(index.row()) + 1);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true;
    default:
        return QListView::eventFilter(watched, event);
    }
}

} // namespace ddl
