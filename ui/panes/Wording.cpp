/*
 * Turns counts, elapsed times and form objects into the words a user reads. Names are chosen by
 * the object's kind: a button's or field's own label comes first, then the number of the example
 * it belongs to, or for a page its place among its siblings. Where none of these gives a word, the
 * break out of the switch leads to the object's own name.
 */
#include "ui/panes/Wording.h"

#include "host/form/Object.h"
#include "ui/panes/ExampleHelp.h"

#include <QLocale>

#include <cmath>

namespace ddl {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text).simplified();
}

// A labeled field's label as it reads without its colon: "Test Value :" is "Test Value".
QString labelOf(const UIObject& field) {
    // The first text child decides, even if nothing is left of it once its colons and spaces are
    // cut; a field without one gives an empty label.
    for (const auto& child : field.children())
        if (child->kind() == ObjectKind::Text) {
            QString label = fromStd(static_cast<const Text&>(*child).text());
            while (label.endsWith(u':') || label.endsWith(u' '))
                label.chop(1);
            return label;
        }
    return {};
}

} // namespace

QString groupedNumber(std::int64_t number) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(number));
}

QString durationText(std::chrono::nanoseconds elapsed) {
    const double ns = static_cast<double>(elapsed.count());
    // The logarithm below needs a positive number, so zero and negative times end here.
    if (ns <= 0)
        return QStringLiteral("0 µs");
    // Rounded to two significant digits first, so that 999.7 µs is "1.0 ms", not "1000 µs".
    const double scale = std::pow(10.0, std::floor(std::log10(ns)) - 1);
    const double rounded = std::round(ns / scale) * scale;
    const auto [unit, name] = rounded >= 1e9   ? std::pair(1e9, QStringLiteral("s"))
                              : rounded >= 1e6 ? std::pair(1e6, QStringLiteral("ms"))
                                               : std::pair(1e3, QStringLiteral("µs"));
    const double value = rounded / unit;
    // Decimals make up two digits: 0.3 has logarithm -0.52, floored to -1, so 300 ns reads "0.30
    // µs", while 150 gets none. The 1e-9 keeps a value a hair under 10 from counting as one digit.
    const int decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(value) + 1e-9)));
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + name;
}

QString shownName(const UIObject& object) {
    const int example = exampleOf(object);
    switch (object.kind()) {
    case ObjectKind::Button: {
        const QString label = fromStd(static_cast<const Button&>(object).label());
        if (!label.isEmpty())
            return QObject::tr("%1 button").arg(label);
        break;
    }
    case ObjectKind::Field: {
        const QString label = labelOf(object);
        if (!label.isEmpty())
            return QObject::tr("%1 field").arg(label);
        if (example > 0)
            return QObject::tr("Example %1 field").arg(example);
        break;
    }
    case ObjectKind::List:
        if (example > 0)
            return QObject::tr("Example %1 list").arg(example);
        break;
    case ObjectKind::Page: {
        // Pages go by their place, as the page buttons name them.
        int number = 0;
        // Only pages are counted, so siblings of other kinds do not shift the number.
        if (const UIObject* form = object.parent())
            for (const auto& child : form->children()) {
                if (child->kind() == ObjectKind::Page)
                    ++number;
                if (child.get() == &object)
                    return QObject::tr("Page %1").arg(number);
            }
        break;
    }
    case ObjectKind::Box:
        if (example > 0)
            return QObject::tr("Example %1").arg(example);
        break;
    case ObjectKind::Text:
    case ObjectKind::EditRegion:
    case ObjectKind::Form:
        break;
    }
    return QString::fromStdString(object.name());
}

} // namespace ddl
