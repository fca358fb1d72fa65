/*
 * Shows the objects of the form's shown page as a tree and, below it, the properties of the
 * selected one, and passes edits of them to the host. While the pane is visible a timer calls
 * refresh(), which rebuilds the tree only when the objects have changed and rewrites the property
 * rows each time. An edit travels the other way: the delegate queues it, edit() hands it to the
 * replaceable editor function, and a refresh then reads back what the form really holds. Tree and
 * form are tied by object names, not pointers, because objects can come and go between two
 * refreshes.
 */
#include "ui/panes/InspectorPane.h"

#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/HostError.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ddl {

namespace {

// The bytes are read as UTF-8, the encoding toStdString() writes on the way back to the form, so a
// text survives the round trip.
QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString yesNo(bool value) {
    return value ? QObject::tr("yes") : QObject::tr("no");
}

// The items a list shows first.
constexpr int firstItems = 5;

// Lists an object before its children, depth first. Each name is copied beside the pointer so that
// refresh() can compare two such lists and notice an object added, removed, moved or renamed.
void collect(const UIObject& object, std::vector<std::pair<const UIObject*, std::string>>& into) {
    into.emplace_back(&object, object.name());
    for (const auto& child : object.children())
        collect(*child, into);
}

// A row of the properties: its name, the value as the host holds it, how it is shown, and the
// host's property that sets it ("" where the host has no setter).
struct Row {
    // Also the key by which row() finds the line, so it has to be unique among an object's rows.
    QString name;
    QString value;
    QString shown;
    // Being empty or not is what decides whether the row can be edited.
    QString property;
};
using Rows = std::vector<Row>;

// The value is copied for display before it is moved into the row; taken the other way round, the
// shown text could come out empty.
Row plain(QString name, QString value, QString property = QString()) {
    QString shown = value;
    return Row{std::move(name), std::move(value), std::move(shown), std::move(property)};
}

// A text as the form holds it, in quotes, its trailing blanks drawn as middle dots: "Carrot··"
// and "Carrot" look alike otherwise, and the host's comparison tells them apart.
QString quotedText(const QString& text) {
    // Only blanks at the end are counted: for "Carrot" with two blanks after it, size is 8 and end
    // stops at 6, so two dots are drawn. A text of nothing but blanks becomes all dots, and an
    // empty one just the two quotes.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return QLatin1Char('"') + text.left(end) + QString(text.size() - end, QChar(0x00b7)) + QLatin1Char('"');
}

// Keeps the text twice: the value with its real blanks for the editor, and the quoted form for the
// eye. Editing the quoted form would write quotes and dots into the form.
Row textRow(QString name, const std::string& text, QString property = QString()) {
    const QString value = fromStd(text);
    return Row{std::move(name), value, quotedText(value), std::move(property)};
}

// Reads everything afresh from the object on each call. The rows common to all kinds come first
// and the optional or varying ones last, so a row mostly keeps its place from one refresh to the
// next, which showProperties() relies on when it rewrites rows by position.
Rows propertiesOf(const Form& form, const UIObject& object) {
    const Rect& rect = object.rect();
    const Rect onPage = object.pageRect();
    // fromUtf8() gets a bare pointer and reads up to the terminating null, so kindName(), like
    // styleRoleName() below, must return text that ends in one.
    Rows rows{
        plain(QObject::tr("name"), fromStd(object.name())),
        plain(QObject::tr("kind"), QString::fromUtf8(kindName(object.kind()).data())),
        plain(QObject::tr("position (twips)"), QStringLiteral("%1, %2").arg(rect.x).arg(rect.y)),
        plain(QObject::tr("size (twips)"), QStringLiteral("%1 \u00d7 %2").arg(rect.width).arg(rect.height)),
        plain(QObject::tr("on the page at (twips)"), QStringLiteral("%1, %2").arg(onPage.x).arg(onPage.y)),
        plain(QObject::tr("visible"), yesNo(object.visible()), QStringLiteral("visible")),
    };
    // The casts below are unchecked: they hold as long as each kind belongs to exactly the class
    // it is cast to. With no default branch, a compiler can warn when a new kind is not handled
    // here.
    switch (object.kind()) {
    case ObjectKind::Field: {
        const auto& field = static_cast<const Field&>(object);
        rows.push_back(textRow(QObject::tr("value"), field.value(), QStringLiteral("value")));
        rows.push_back(plain(QObject::tr("focus"), yesNo(field.hasFocus())));
        rows.push_back(plain(QObject::tr("list"), field.list() ? fromStd(field.list()->name()) : QObject::tr("none")));
        if (!field.fieldName().empty())
            rows.push_back(plain(QObject::tr("fieldName"), fromStd(field.fieldName())));
        break;
    }
    case ObjectKind::List: {
        const auto& list = static_cast<const List&>(object);
        rows.push_back(plain(QObject::tr("count"), QString::number(list.count()), QStringLiteral("list.count")));
        rows.push_back(
            plain(QObject::tr("selection"), QString::number(list.selection()), QStringLiteral("list.selection")));
        rows.push_back(textRow(QObject::tr("value"), std::string(list.value()), QStringLiteral("list.value")));
        rows.push_back(plain(QObject::tr("dataSource"),
                             list.dataSource().empty() ? QObject::tr("none") : fromStd(list.dataSource())));
        rows.push_back(plain(QObject::tr("open"), yesNo(list.isOpen())));
        const auto& items = list.items();
        // Items count from 1 in both the label and the property: items[0] is "item 1", set through
        // "list.item.1". The two numbers must agree, since the context menu reads the number from
        // the property and startEditing() looks for the label. A list of three items gives three
        // rows, a list of twenty only five.
        for (std::size_t i = 0; i < items.size() && i < std::size_t(firstItems); ++i)
            rows.push_back(textRow(QObject::tr("item %1").arg(i + 1), std::string(items[i]),
                                   QStringLiteral("list.item.%1").arg(i + 1)));
        break;
    }
    case ObjectKind::Button: {
        const auto& button = static_cast<const Button&>(object);
        rows.push_back(textRow(QObject::tr("label"), button.label(), QStringLiteral("caption")));
        rows.push_back(plain(QObject::tr("focus"), yesNo(button.hasFocus())));
        rows.push_back(plain(QObject::tr("down"), yesNo(form.buttonDown() == &button)));
        break;
    }
    case ObjectKind::Text: {
        const auto& text = static_cast<const Text&>(object);
        rows.push_back(textRow(QObject::tr("text"), text.text(), QStringLiteral("caption")));
        rows.push_back(plain(QObject::tr("style"), QString::fromUtf8(styleRoleName(text.style()).data())));
        break;
    }
    case ObjectKind::Page:
        rows.push_back(textRow(QObject::tr("title"), static_cast<const Page&>(object).title()));
        break;
    // These kinds have nothing beyond the common rows.
    case ObjectKind::Form:
    case ObjectKind::Box:
    case ObjectKind::EditRegion:
        break;
    }
    return rows;
}

// Both roles are stored in column 1 beside the text shown there, which may differ from the value
// by its quotes and dots.
constexpr int valueRole = Qt::UserRole;
constexpr int propertyRole = Qt::UserRole + 1;

// The editor of a value: a line edit with the value as the host holds it (no quotes, no dots);
// what is typed goes to the host's setter through the pane, never into the tree itself.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The pane is also the delegate's parent and deletes it, because a view does not take
    // ownership of its delegates.
    ValueDelegate(InspectorPane& pane) : QStyledItemDelegate(&pane), m_pane(pane) {}

    // The inherited version would fill the editor from the text shown, with its quotes and dots.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(index.data(valueRole).toString());
    }
    // An unchanged text sends nothing, so merely opening and closing an editor never calls the
    // host's setter.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || line->text() == index.data(valueRole).toString())
            return;
        // Property and value are copied out now because the index may no longer be valid when the
        // queued call runs.
        const QString property = index.data(propertyRole).toString();
        const QString value = line->text();
        // After the editor has closed, since the edit may show a box and the rows change; on
        // the object edited, whatever is selected by then.
        QMetaObject::invokeMethod(
            &m_pane, [pane = &m_pane, object = m_pane.selectedObject(), property,
                      value] { pane->edit(object, property, value); },
            Qt::QueuedConnection);
    }

private:
    InspectorPane& m_pane;
};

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
    // The signal's items are ignored, since showProperties() asks for the current one itself. It
    // fires for a click, a key, select() and the rebuilding of the tree alike.
    connect(m_objects, &QTreeWidget::currentItemChanged, this, [this] { showProperties(); });
    // A value the host can set is edited in place: a double click, F2 or Enter on its row.
    m_properties->setItemDelegateForColumn(1, new ValueDelegate(*this));
    // With the view's own triggers off, an editor opens only through startEdit or startEditing(),
    // which both require a property to set and always open column 1, even when the name was
    // double-clicked.
    m_properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto startEdit = [this](QTreeWidgetItem* item) {
        if (item && !item->data(1, propertyRole).toString().isEmpty())
            m_properties->editItem(item, 1);
    };
    connect(m_properties, &QTreeWidget::itemDoubleClicked, this, startEdit);
    connect(m_properties, &QTreeWidget::itemActivated, this, startEdit);
    m_properties->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_properties, &QWidget::customContextMenuRequested, this, &InspectorPane::showItemMenu);
    // The default way to write a value. A refusal by the host arrives as a HostError and is turned
    // into a box and false here, so that it does not travel up into Qt's event handling.
    m_editor = [this](const QString& object, const QString& property, const QString& value) {
        try {
            m_form.setProperty(object.toStdString(), property.toStdString(), value.toStdString());
            return true;
        } catch (const HostError& error) {
            // The box runs its own event loop, so the timer can refresh the pane while it is open.
            QMessageBox::warning(this, tr("Inspector"), fromStd(error.what()));
            return false;
        }
    };

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_objects);
    split->addWidget(m_properties);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);
    // Giving focus to the pane puts it into the object tree.
    setFocusProxy(m_objects);

    // Only set up here; showEvent() starts it and hideEvent() stops it, so a hidden pane does not
    // poll the form.
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &InspectorPane::refresh);
}

// The pointer is for use at once. It should not be kept over a return to the event loop, in which
// a method may delete the object.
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

// Refreshes first, so that an object created since the last tick can be found. The whole name must
// match, with letter case ignored, and the first match in the tree is taken. Objects of pages
// other than the shown one give false.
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

// Compares the label exactly as displayed, letter case included.
QTreeWidgetItem* InspectorPane::row(const QString& name) const {
    for (int at = 0; at < m_properties->topLevelItemCount(); ++at)
        if (m_properties->topLevelItem(at)->text(0) == name)
            return m_properties->topLevelItem(at);
    return nullptr;
}

// Gives the value as the host holds it, while shownProperty() gives it with quotes and dots. An
// empty result can mean an empty value or no such row; editable() or shownProperty() can help to
// tell them apart.
QString InspectorPane::property(const QString& name) const {
    const QTreeWidgetItem* item = row(name);
    return item ? item->data(1, valueRole).toString() : QString();
}

QString InspectorPane::shownProperty(const QString& name) const {
    const QTreeWidgetItem* item = row(name);
    return item ? item->text(1) : QString();
}

bool InspectorPane::editable(const QString& name) const {
    const QTreeWidgetItem* item = row(name);
    return item && !item->data(1, propertyRole).toString().isEmpty();
}

// Makes the same test as startEdit in the constructor, and leaves the current row alone when it
// fails.
bool InspectorPane::startEditing(const QString& name) {
    QTreeWidgetItem* item = row(name);
    if (!item || item->data(1, propertyRole).toString().isEmpty())
        return false;
    m_properties->setCurrentItem(item, 1);
    m_properties->editItem(item, 1);
    return true;
}

// With an empty function every edit() returns false without touching the form.
void InspectorPane::setEditor(Editor editor) {
    m_editor = std::move(editor);
}

// For an edit of what is selected at this moment. The delegate names its object instead, as the
// selection can change before its queued call runs.
bool InspectorPane::edit(const QString& property, const QString& value) {
    return edit(selectedObject(), property, value);
}

bool InspectorPane::edit(const QString& object, const QString& property, const QString& value) {
    if (object.isEmpty() || !m_editor)
        return false;
    const bool done = m_editor(object, property, value);
    // Done after a refusal as well, so that the rows show what the form holds rather than what was
    // typed.
    refresh();
    return done;
}

// Positions count from 1, and one past the last appends: for a list of three, insertItem(4) sends
// "list.insert.4" and then opens "item 4". Beyond the items the pane lists there is no row to
// open; the item is inserted all the same and the result is still true.
bool InspectorPane::insertItem(int before) {
    if (!edit(QStringLiteral("list.insert.%1").arg(before), QString()))
        return false;
    // The new, empty item is edited at once, where the pane shows it.
    startEditing(tr("item %1").arg(before));
    return true;
}

// The number is part of the property's name, so the value is left empty.
bool InspectorPane::removeItem(int item) {
    return edit(QStringLiteral("list.remove.%1").arg(item), QString());
}

void InspectorPane::showItemMenu(const QPoint& at) {
    const UIObject* object = selected();
    if (!object || object->kind() != ObjectKind::List)
        return;
    const auto& list = static_cast<const List&>(*object);
    const QTreeWidgetItem* item = m_properties->itemAt(at);
    const QString property = item ? item->data(1, propertyRole).toString() : QString();
    // From "list.item.3" the ten characters of the prefix are cut and 3 remains. Any other row, or
    // a click below the last one, gives 0, which disables every entry except adding at the end.
    const int number = property.startsWith(QStringLiteral("list.item."))
                           ? property.mid(int(std::string_view("list.item.").size())).toInt()
                           : 0;
    QMenu menu(this);
    QAction* edit = menu.addAction(tr("&Edit Item"));
    edit->setEnabled(number > 0);
    QAction* insert = menu.addAction(tr("&Insert Item Before"));
    insert->setEnabled(number > 0);
    QAction* append = menu.addAction(tr("&Add Item at the End"));
    QAction* remove = menu.addAction(tr("&Remove Item"));
    remove->setEnabled(number > 0);
    // The position is relative to the viewport, for itemAt() as well as here. Closing the menu
    // without a choice gives nullptr, which matches no branch below.
    const QAction* chosen = menu.exec(m_properties->viewport()->mapToGlobal(at));
    if (chosen == edit)
        startEditing(tr("item %1").arg(number));
    else if (chosen == insert)
        insertItem(number);
    else if (chosen == append)
        insertItem(static_cast<int>(list.count()) + 1);
    else if (chosen == remove)
        removeItem(number);
}

// With no pages the list stays empty, so a tree left from before is cleared.
void InspectorPane::refresh() {
    std::vector<std::pair<const UIObject*, std::string>> now;
    if (!m_form.pages().empty())
        collect(m_form.shownPage(), now);
    // Pointers and names are compared in order. Rebuilding at every tick would undo the user's
    // collapsed branches and scroll position four times a second.
    if (now != m_shown) {
        m_shown = std::move(now);
        rebuildTree();
    }
    // Needed even when the tree is unchanged, since values change without any object coming or
    // going.
    showProperties();
}

void InspectorPane::rebuildTree() {
    // Must be read before clear(), which deletes the items.
    const QString keep = m_objects->currentItem() ? m_objects->currentItem()->text(0) : QString();
    m_objects->clear();
    if (m_form.pages().empty())
        return;
    // A lambda cannot call itself by name, so it is passed to itself as the last argument. A null
    // item above makes a top-level row.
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
    // When the object selected before is gone, the page itself is selected, so the properties are
    // not left without an object.
    m_objects->setCurrentItem(again.isEmpty() ? m_objects->topLevelItem(0) : again.front());
}

void InspectorPane::showProperties() {
    const UIObject* object = selected();
    const Rows rows = object ? propertiesOf(m_form, *object) : Rows();
    // Rows that stay are written in place, so that a live refresh keeps the scroll position
    // and a value being edited keeps its editor.
    while (m_properties->topLevelItemCount() > static_cast<int>(rows.size()))
        delete m_properties->takeTopLevelItem(m_properties->topLevelItemCount() - 1);
    // Row i is written to item i, whatever that item showed before. After a change of selection an
    // item may therefore pass from a field's "value" to a list's "count", and the label, text,
    // value, property and flags must all be brought along; a property left over would send an edit
    // to the wrong setter.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = static_cast<int>(i) < m_properties->topLevelItemCount()
                                    ? m_properties->topLevelItem(static_cast<int>(i))
                                    : new QTreeWidgetItem(m_properties);
        const Row& row = rows[i];
        if (item->text(0) != row.name)
            item->setText(0, row.name);
        if (item->text(1) != row.shown)
            item->setText(1, row.shown);
        // A new item has no value stored, which reads as "" just like an empty value; isNull()
        // tells the two apart, so the role is set at least once. Writing only what differs matters
        // for an open editor, which the view would refill when its row's data changes, losing what
        // was typed.
        if (item->data(1, valueRole).toString() != row.value || item->data(1, valueRole).isNull())
            item->setData(1, valueRole, row.value);
        if (item->data(1, propertyRole).toString() != row.property)
            item->setData(1, propertyRole, row.property);
        // editItem() opens no editor on an item without this flag. The other flags are kept as
        // they are.
        const Qt::ItemFlags flags = row.property.isEmpty() ? (item->flags() & ~Qt::ItemIsEditable)
                                                           : (item->flags() | Qt::ItemIsEditable);
        if (item->flags() != flags)
            item->setFlags(flags);
        item->setToolTip(1, row.property.isEmpty() ? QString()
                                                   : tr("Double-click or F2 to set %1 through the host").arg(row.property));
    }
}

void InspectorPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without this the pane would show its old content until the first tick.
    refresh();
    m_timer->start();
}

void InspectorPane::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace ddl
