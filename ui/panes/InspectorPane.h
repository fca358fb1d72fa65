#pragma once

// The inspector: the shown page's objects as a tree, and the properties of the one selected,
// live: name, kind, position and size in twips, value, focus, a list's count, selection, data
// source and first items. Ctrl+click on an object of the page selects it here. It reads the
// form only while it is shown.

#include <QString>
#include <QWidget>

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
    // The value shown for a property of the selected object ("" when it has no such row).
    QString property(const QString& name) const;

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

    Form& m_form;
    QTreeWidget* m_objects;
    QTreeWidget* m_properties;
    QTimer* m_timer;
    // The objects the tree shows, in its order, to know when it must be built again (a name as
    // well: a new object may come where a deleted one was).
    std::vector<std::pair<const UIObject*, std::string>> m_shown;
};

} // namespace ddl
