#pragma once

// The form's object tree: every object the stored design lists, owned by its container.
//
// Sections: geometry and style values; UIObject (the common base); the kinds Text, Box,
// Button, EditRegion, Page; the drop-down List; the Field.
//
// The operations that the form's methods call take, last, the place in the caller's source that
// called them. The default is the caller's own line: the host's account of an action (ActionLog.h)
// names it beside each operation.

#include "host/data/DataModel.h"
#include "host/form/FieldEditor.h"
#include "host/form/ItemStore.h"
#include "host/text/CallSite.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class Form;
class FormCore;
class Page;
class List;
class Field;
class ItemSearch;
class TCursor;

// ---- Geometry and style ----------------------------------------------------------------

// Position in the container and size, in twips (1440 to the inch, 15 to a pixel at 96 dpi).
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Color&) const = default;
};

enum class ObjectKind { Form, Page, Text, Box, Field, List, Button, EditRegion };
// The host's class name: "Form", "Page", "Text", "Box", "Field", "List", "Button", "EditRegion".
std::string_view kindName(ObjectKind kind);

enum class StyleRole { None, Title, Heading, Caption, Note, Label, PageLabel };
std::string_view styleRoleName(StyleRole role); // "title", "heading", … "pageLabel"; "" for None

// How a style role is drawn. Sizes in twips (20 to the point).
struct TextStyle {
    std::string font; // "Times New Roman", "Arial"
    int size = 0;     // twips
    bool bold = false;
    bool italic = false;
    Color color;
    std::optional<Color> fill;
};
const TextStyle& textStyle(StyleRole role);
// The style in which a drop-down field shows its value: "Arial" 12 pt regular.
const TextStyle& fieldValueStyle();

// ---- UIObject --------------------------------------------------------------------------

// A pass that only the form's own side can make. The operations that take one build the tree,
// edit a field's text for the key handling and tie an event to the form that raises it: they
// are the form's, not for methods to call.
class FormPass {
    friend class FormCore;
    FormPass() = default;
};

class UIObject {
public:
    virtual ~UIObject();
    UIObject(const UIObject&) = delete;
    UIObject& operator=(const UIObject&) = delete;

    ObjectKind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    UIObject* parent() const { return m_parent; }
    // Children in stacking order: a later child is drawn over an earlier one.
    const std::vector<std::unique_ptr<UIObject>>& children() const { return m_children; }

    const Rect& rect() const { return m_rect; }
    void setRect(const Rect& rect);
    // Position on the page: the sum of the offsets along the containment chain.
    Rect pageRect() const;

    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    Form& form() const;
    // The page this object stands on; nullptr for the form and the pages themselves.
    Page* page() const;

    // Fill colour of a Box or EditRegion, or of a Text whose style has one.
    std::optional<Color> fill() const { return m_fill; }
    void setFill(std::optional<Color> fill) { m_fill = fill; }

protected:
    UIObject(ObjectKind kind, std::string name);

    // The host's side of the form this object stands on, for the kinds' own operations; a
    // HostError naming the object when it stands on none.
    FormCore& core() const;
    bool onForm() const { return m_core != nullptr; }
    // Something drawn changed: the form redraws (nothing to do while on no form).
    void changed() const;

public:
    // The form's side builds the tree. adopt makes `child` the last child; release takes it off
    // again; rename gives a nameless object its default name; attach puts the object and what
    // it holds on `core`'s form.
    void adopt(std::unique_ptr<UIObject> child, FormPass);
    std::unique_ptr<UIObject> release(const UIObject& child, FormPass);
    void rename(std::string name, FormPass) { m_name = std::move(name); }
    void attach(FormCore* core, FormPass pass);
    FormCore* formCore(FormPass) const { return m_core; }

private:
    ObjectKind m_kind;
    std::string m_name;
    UIObject* m_parent = nullptr;
    FormCore* m_core = nullptr;
    std::vector<std::unique_ptr<UIObject>> m_children;
    Rect m_rect;
    bool m_visible = true;
    std::optional<Color> m_fill;
};

// ---- Simple kinds ----------------------------------------------------------------------

class Text : public UIObject {
public:
    explicit Text(std::string name) : UIObject(ObjectKind::Text, std::move(name)) {}
    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    StyleRole style() const { return m_style; }
    void setStyle(StyleRole style) { m_style = style; }

private:
    std::string m_text;
    StyleRole m_style = StyleRole::None;
};

class Box : public UIObject {
public:
    explicit Box(std::string name) : UIObject(ObjectKind::Box, std::move(name)) {}
};

class EditRegion : public UIObject {
public:
    explicit EditRegion(std::string name) : UIObject(ObjectKind::EditRegion, std::move(name)) {}
};

class Button : public UIObject {
public:
    explicit Button(std::string name) : UIObject(ObjectKind::Button, std::move(name)) {}
    // The text of the label Text that the button holds ("" when it holds none).
    std::string label() const;
    // Tab and Shift+Tab bring focus to a button; Space or Enter then press it.
    bool hasFocus() const;
};

class Page : public UIObject {
public:
    explicit Page(std::string name) : UIObject(ObjectKind::Page, std::move(name)) {}
    // The text of the page's title (its first Text in the title style).
    std::string title() const;
    // Shows this page. The focused field is departed first (canDepart, then depart); a
    // refusal keeps the page that is shown and returns false. No field has focus afterwards.
    bool moveTo(CallSite where = CallSite::current());
};

// ---- List ------------------------------------------------------------------------------

// The drop-down list of a field. Items are numbered from 1; `selection` is the current item.
// The items' text is held packed (ItemStore), and read in place: list.value() and items() hand
// out views that stay valid until the list next changes.
class List : public UIObject {
public:
    explicit List(std::string name);
    ~List() override;

    // list.count: the number of items. Setting 0 empties the list, count + 1 adds an empty
    // last item, a larger number adds empty items, a smaller one drops the tail. A negative
    // count is a HostError.
    std::int64_t count() const { return static_cast<std::int64_t>(m_items.size()); }
    void setCount(std::int64_t count, CallSite where = CallSite::current());

    // list.selection: 1-based; 0 only when the list is empty. It may be set to 1..count, or to
    // count + 1, after which setting `value` appends an item; any other number is a HostError.
    // A list that gains its first item has selection 1.
    std::int64_t selection() const { return m_selection; }
    void setSelection(std::int64_t selection, CallSite where = CallSite::current());

    // list.value: the current item's text ("" when empty or one past the last).
    ItemText value() const;
    void setValue(std::string_view text, CallSite where = CallSite::current());

    ListItems items() const { return ListItems(m_items); }
    // Replaces every item (the design's stored items, a data source).
    void setItems(const std::vector<std::string>& items);

    // The number (from 1) of the first item that begins with `text` under the host's
    // comparison, as reading the items from the first on would find it; 0 when none does.
    // Long lists answer from a search structure made once after the items change.
    std::int64_t firstBeginningWith(std::string_view text) const;
    // Makes that structure now if the items changed since it was made, so that the first key
    // typed into the list does not wait for it.
    void prepareSearch() const;

    // dataSource: "[Table.Field]" the table's field in key order; "[:PRIV:Answer.Field]" the
    // private answer in its order; "Table.Field" the field's table as the form's data model now
    // presents it. The items become the values, one per record, duplicates kept, and stay.
    const std::string& dataSource() const { return m_dataSource; }
    void setDataSource(std::string source, CallSite where = CallSite::current());

    // Whether the list is dropped down (the form knows which one is).
    bool isOpen() const;
    Field& field() const; // the field that holds the list

private:
    // Items `first` to `last` (from 1) changed, were added or were dropped.
    void itemsChanged(std::int64_t first, std::int64_t last);
    // Replaces every item with the `newCount` that `fill` puts into the store; the selection
    // goes to the first.
    template <class Fill> void replaceItems(std::size_t newCount, const Fill& fill);

    ItemStore m_items;
    std::int64_t m_selection = 0;
    std::string m_dataSource;
    // Made over the items as they stand, dropped when they change.
    mutable std::unique_ptr<ItemSearch> m_search;
};

// ---- Field -----------------------------------------------------------------------------

enum class FieldAction { EditDropDownList, DataRefresh };
// "EditDropDownList", "DataRefresh".
std::string_view fieldActionName(FieldAction action);

// A field: a drop-down field (it holds a List) or a labeled field (it holds a label Text and
// an EditRegion, and no List). Every field starts blank.
class Field : public UIObject, public DataBound {
public:
    explicit Field(std::string name) : UIObject(ObjectKind::Field, std::move(name)) {}

    const std::string& value() const { return m_editor.text(); }
    // Sets the value; the caret goes to the end. When the field's own keyChar method, after
    // letting its key in (doDefault), sets a value that begins with the text the field held,
    // the key handling then keeps the caret after that text and selects the added rest
    // (FieldEditor::completeInline).
    void setValue(std::string value, CallSite where = CallSite::current());

    // The drop-down list, or nullptr for a labeled field.
    List* list() const;
    // The list; a HostError naming the field when it has none.
    List& dropDownList() const;

    // Caret and selected text, in characters from 0. The selection runs from the anchor to
    // the caret.
    std::int64_t caret() const;
    std::int64_t selectionAnchor() const;
    void setCaret(std::int64_t caret, std::int64_t anchor);
    // The text with the caret and the anchor in bytes, for views that draw them.
    const FieldEditor& editor() const { return m_editor; }
    bool hasFocus() const;

    // action(EditDropDownList) opens the list (it stays open until an item is chosen, Escape,
    // or focus leaves the field; focus does not move). action(DataRefresh) redraws the value.
    void action(FieldAction action, CallSite where = CallSite::current());
    // Queued and carried out after the running method.
    void postAction(FieldAction action, CallSite where = CallSite::current());

    // fieldName: binds the field to a data-model table field ("Load1.DB.Field 2").
    const std::string& fieldName() const override { return m_fieldName; }
    void setFieldName(std::string binding, CallSite where = CallSite::current());
    // The field's records follow the cursor's order and filter.
    void reSync(const TCursor& cursor, CallSite where = CallSite::current());
    // Removes the field (and everything in it) from its container. The object is destroyed.
    void deleteObject(CallSite where = CallSite::current());

    // The form's key handling edits the text through the editor, then asks for the redraw.
    FieldEditor& editor(FormPass) { return m_editor; }

private:
    FieldEditor m_editor;
    std::string m_fieldName;
};

} // namespace ddl
