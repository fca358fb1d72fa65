#include "ui/panes/InspectorPane.h"

#include "host/form/Form.h"
#include "host/form/Object.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ddl {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString yesNo(bool value) {
    return value ? QObject::tr("yes") : QObject::tr("no");
}

// The items a list shows first.
constexpr int firstItems = 5;

void collect(const UIObject& object, std::vector<std::pair<const UIObject*, std::string>>& into) {
    into.emplace_back(&object, object.name());
    for (const auto& child : object.children())
        collect(*child, into);
}

using Rows = std::vector<std::pair<QString, QString>>;

Rows propertiesOf(const Form& form, const UIObject& object) {
    const Rect& rect = object.rect();
    const Rect onPage = object.pageRect();
    Rows rows{
        {QObject::tr("name"), fromStd(object.name())},
        {QObject::tr("kind"), QString::fromUtf8(kindName(object.kind()).data())},
        {QObject::tr("position (twips)"), QStringLiteral("%1, %2").arg(rect.x).arg(rect.y)},
        {QObject::tr("size (twips)"), QStringLiteral("%1 \u00d7 %2").arg(rect.width).arg(rect.height)},
        {QObject::tr("on the page at (twips)"), QStringLiteral("%1, %2").arg(onPage.x).arg(onPage.y)},
        {QObject::tr("visible"), yesNo(object.visible())},
    };
    switch (object.kind()) {
    case ObjectKind::Field: {
        const auto& field = static_cast<const Field&>(object);
        rows.emplace_back(QObject::tr("value"), fromStd(field.value()));
        rows.emplace_back(QObject::tr("focus"), yesNo(field.hasFocus()));
        rows.emplace_back(QObject::tr("list"),
                          field.list() ? fromStd(field.list()->name()) : QObject::tr("none"));
        if (!field.fieldName().empty())
            rows.emplace_back(QObject::tr("fieldName"), fromStd(field.fieldName()));
        break;
    }
    case ObjectKind::List: {
        const auto& list = static_cast<const List&>(object);
        rows.emplace_back(QObject::tr("count"), QString::number(list.count()));
        rows.emplace_back(QObject::tr("selection"), QString::number(list.selection()));
        rows.emplace_back(QObject::tr("value"), fromStd(list.value()));
        rows.emplace_back(QObject::tr("dataSource"),
                          list.dataSource().empty() ? QObject::tr("none") : fromStd(list.dataSource()));
        rows.emplace_back(QObject::tr("open"), yesNo(list.isOpen()));
        const auto& items = list.items();
        for (std::size_t i = 0; i < items.size() && i < std::size_t(firstItems); ++i)
            rows.emplace_back(QObject::tr("item %1").arg(i + 1), fromStd(items[i]));
        break;
    }
    case ObjectKind::Button: {
        const auto& button = static_cast<const Button&>(object);
        rows.emplace_back(QObject::tr("label"), fromStd(button.label()));
        rows.emplace_back(QObject::tr("focus"), yesNo(button.hasFocus()));
        rows.emplace_back(QObject::tr("down"), yesNo(form.buttonDown() == &button));
        break;
    }
    case ObjectKind::Text: {
        const auto& text = static_cast<const Text&>(object);
        rows.emplace_back(QObject::tr("text"), fromStd(text.text()));
        rows.emplace_back(QObject::tr("style"), QString::fromUtf8(styleRoleName(text.style()).data()));
        break;
    }
    case ObjectKind::Page:
        rows.emplace_back(QObject::tr("title"), fromStd(static_cast<const Page&>(object).title()));
        break;
    case ObjectKind::Form:
    case ObjectKind::Box:
    case ObjectKind::EditRegion:
        break;
    }
    return rows;
}

} // namespace

InspectorPane::InspectorPane(Form& form, QWidget* parent)
    : QWidget(parent), m_form(form), m_objects(new QTreeWidget(this)), m_properties(new QTreeWidget(this)),
      m_timer(new QTimer(this)) {
    setAccessibleName(tr("Inspector"));
    m_objects->setHeaderLabels({tr("Object"), tr("Kind")});
    m_objects->setAccessibleName(tr("Objects of the shown page"));
    m_objects->setUniformRowHeights(true);
    m_objects->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_properties->setHeaderLabels({tr("Property"), tr("Value")});
    m_properties->setAccessibleName(tr("Properties of the selected object"));
    m_properties->setRootIsDecorated(false);
    m_properties->setUniformRowHeights(true);
    // The names are short and fixed; a cut one ("on the page ...") says nothing.
    m_properties->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(m_objects, &QTreeWidget::currentItemChanged, this, [this] { showProperties(); });

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_objects);
    split->addWidget(m_properties);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);
    setFocusProxy(m_objects);

    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &InspectorPane::refresh);
}

const UIObject* InspectorPane::selected() const {
    const QTreeWidgetItem* item = m_objects->currentItem();
    if (!item)
        return nullptr;
    // The object may have gone since the tree was built: it is found again by its name.
    return m_form.find(item->text(0).toStdString());
}

QString InspectorPane::selectedObject() const {
    const UIObject* object = selected();
    return object ? fromStd(object->name()) : QString();
}

bool InspectorPane::select(const QString& name) {
    refresh();
    const QList<QTreeWidgetItem*> found =
        m_objects->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    m_objects->setCurrentItem(found.front());
    m_objects->scrollToItem(found.front());
    return true;
}

QString InspectorPane::property(const QString& name) const {
    for (int row = 0; row < m_properties->topLevelItemCount(); ++row)
        if (m_properties->topLevelItem(row)->text(0) == name)
            return m_properties->topLevelItem(row)->text(1);
    return QString();
}

void InspectorPane::refresh() {
    std::vector<std::pair<const UIObject*, std::string>> now;
    if (!m_form.pages().empty())
        collect(m_form.shownPage(), now);
    if (now != m_shown) {
        m_shown = std::move(now);
        rebuildTree();
    }
    showProperties();
}

void InspectorPane::rebuildTree() {
    const QString keep = m_objects->currentItem() ? m_objects->currentItem()->text(0) : QString();
    m_objects->clear();
    if (m_form.pages().empty())
        return;
    const auto add = [this](const UIObject& object, QTreeWidgetItem* above, auto& self) -> void {
        auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(m_objects);
        item->setText(0, fromStd(object.name()));
        item->setText(1, QString::fromUtf8(kindName(object.kind()).data()));
        for (const auto& child : object.children())
            self(*child, item, self);
    };
    add(m_form.shownPage(), nullptr, add);
    m_objects->expandAll();
    QList<QTreeWidgetItem*> again;
    if (!keep.isEmpty())
        again = m_objects->findItems(keep, Qt::MatchFixedString | Qt::MatchRecursive);
    m_objects->setCurrentItem(again.isEmpty() ? m_objects->topLevelItem(0) : again.front());
}

void InspectorPane::showProperties() {
    const UIObject* object = selected();
    const Rows rows = object ? propertiesOf(m_form, *object) : Rows();
    // Rows that stay are written in place, so that a live refresh keeps the scroll position.
    while (m_properties->topLevelItemCount() > static_cast<int>(rows.size()))
        delete m_properties->takeTopLevelItem(m_properties->topLevelItemCount() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = static_cast<int>(i) < m_properties->topLevelItemCount()
                                    ? m_properties->topLevelItem(static_cast<int>(i))
                                    : new QTreeWidgetItem(m_properties);
        if (item->text(0) != rows[i].first)
            item->setText(0, rows[i].first);
        if (item->text(1) != rows[i].second)
            item->setText(1, rows[i].second);
    }
}

void InspectorPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    m_timer->start();
}

void InspectorPane::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace ddl
