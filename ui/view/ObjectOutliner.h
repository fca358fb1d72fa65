#pragma once

// What a pane beside the page may ask of it without knowing the widget that draws it: to
// outline some of the form's objects for a moment, so that the user sees where on the page
// something happened.

#include <string>
#include <vector>

namespace ddl {

class ObjectOutliner {
public:
    virtual ~ObjectOutliner() = default;
    // Outlines the objects of these names that stand on the shown page (a list by its field) for
    // about a second, then lets the outline fade. A new call takes the place of the last; one
    // with no names takes the outline away. A name of no object, or of one elsewhere, is passed
    // over.
    virtual void outlineObjects(const std::vector<std::string>& names) = 0;
};

} // namespace ddl
