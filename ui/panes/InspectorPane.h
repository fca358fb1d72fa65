#pragma once

// The inspector: the shown page's objects as a tree, and the properties of the one selected,
// live: name, kind, position and size in twips, value, focus, a list's count, selection, data
// source and first items; texts in quotes, their trailing blanks as middle dots. Ctrl+click
// on an object of the page selects it here. It reads the form only while it is shown.
//
// The values the host has a setter for (visible, a field's value, a list's count, selection,
// value and items, a button's label, a text) are edited in place (double click, F2, Enter),
// and a list's items inserted and removed from the rows' context menu; each edit goes to the
// editor (setEditor), by default the host's Form::setProperty with a refusal said in a box.

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ddl {

class Form;
class UIObject;

class InspectorPane : public QWidget {
    Q_OBJECT
public:
    explicit InspectorPane(Form& form, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(420, 560); }

    // The object selected in the tree ("" for none).
    QString selectedObject() const;
    // Selects the object of that name when it stands on the shown page; false when it does not.
    bool select(const QString& name);
    // A property of the selected object by its row's name: its value as the host holds it,
    // and as the pane shows it ("" when it has no such row).
    QString property(const QString& name) const;
    QString shownProperty(const QString& name) const;
    // Whether the row's value can be set, and opens its editor (false when it cannot).
    bool editable(const QString& name) const;
    bool startEditing(const QString& name);

    // Makes an edit of the selected object: the host's property (Form::setProperty's names)
    // becomes `value`. True when it was made.
    using Editor = std::function<bool(const QString& object, const QString& property, const QString& value)>;
    void setEditor(Editor editor);
    bool edit(const QString& property, const QString& value);
    bool edit(const QString& object, const QString& property, const QString& value);
    // A list's items: a new empty item before `before` (count + 1: at the end), its editor
    // opened where it is shown; item `item` removed.
    bool insertItem(int before);
    bool removeItem(int item);

    QTreeWidget& objects() const { return *m_objects; }
    QTreeWidget& properties() const { return *m_properties; }

    // Brings the tree and the properties up to the form (also every 250 ms while shown).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildTree();
    void showProperties();
    const UIObject* selected() const;
    QTreeWidgetItem* row(const QString& name) const;
    void showItemMenu(const QPoint& at);

    Form& m_form;
    QTreeWidget* m_objects;
    QTreeWidget* m_properties;
    QTimer* m_timer;
    Editor m_editor;
    // The objects the tree shows, in its order, to know when it must be built again (a name as
    // well: a new object may come where a deleted one was).
    std::vector<std::pair<const UIObject*, std::string>> m_shown;
};

} // namespace ddl
