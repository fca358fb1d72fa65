#pragma once

// What every node of the form's accessible tree shares (see AccessibleForm.h for the tree as
// a whole): how a host's text is spoken, which objects are exposed and which hold the focus,
// positions in a field's text, and the two bases, Node and ObjectNode.

#include "host/form/Form.h"

#include <QAccessible>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ddl::accessibility {

// ---- What the nodes show ---------------------------------------------------------------

// As a screen reader says it: blanks at the ends dropped and runs of blanks made one, so that
// the heading " Example 12 " is read "Example 12".
QString spoken(const std::string& text);

const Text* firstText(const UIObject& container, StyleRole style);
const Button* firstButton(const UIObject& container);

// The example panel an object stands in, if any.
const UIObject* panelOf(const UIObject& object);

// What names an example: its heading and what names its technique, which is the caption where
// the panel has one ("Example 9, Browser picks") and else its button's label ("Example 1, Load
// from table").
QString exampleName(const UIObject& panel);

// The Text that labels a button or a labeled field is part of that object.
bool isLabel(const UIObject& object);

bool exposed(const UIObject& object);
std::vector<UIObject*> exposedChildren(const UIObject& object);

// The one object of the form that has the keyboard focus, and whether an object can take it,
// as the host decides them. Every focus state and focus announcement of the tree asks these
// two; the host puts fields and buttons in its focus order.
const UIObject* focusedObject(const Form& form);
bool takesFocus(const UIObject& object);

bool standsOnShownPage(const Form& form, const UIObject& object);

// Positions in a field's text: Qt's text interfaces count UTF-16 units, the host characters
// (code points) and its editor bytes.
int utf16At(const std::string& text, std::size_t bytes);
std::int64_t charactersAt(const std::string& text, int utf16);

// ---- The bases of the nodes ------------------------------------------------------------

class FormAccessible;

// What every node below the root shares: it belongs to the root's window and has no QObject
// of its own.
class Node : public QAccessibleInterface {
public:
    explicit Node(FormAccessible& root) : m_root(root) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    void setText(QAccessible::Text, const QString&) override {}
    // The topmost child whose rectangle holds the point (screen coordinates).
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i)
            if (QAccessibleInterface* each = child(i); each && each->rect().contains(x, y))
                return each;
        return nullptr;
    }

protected:
    FormAccessible& m_root; // the root deletes its nodes before it goes
};

// A node for one object of the form.
class ObjectNode : public Node {
public:
    ObjectNode(FormAccessible& root, UIObject& object)
        : Node(root), m_object(&object), m_name(object.name()) {}

    // The object, while the form still finds it under its name on the shown page; nullptr
    // once it is gone or hidden. Nothing else reads the object.
    UIObject* live() const;
    const UIObject* key() const { return m_object; }

    bool isValid() const override { return live() != nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text which) const override {
        if (!live())
            return {};
        switch (which) {
        case QAccessible::Name:
            return name();
        case QAccessible::Description:
            return description();
        case QAccessible::Value:
            return value();
        default:
            return {};
        }
    }
    QRect rect() const override;
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!live())
            state.invalid = true;
        return state;
    }

protected:
    virtual QString name() const = 0;
    virtual QString description() const { return {}; }
    virtual QString value() const { return {}; }

    UIObject* m_object;
    std::string m_name;
};

} // namespace ddl::accessibility
