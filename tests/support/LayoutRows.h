#pragma once

#include "LayoutTable.h"

#include <QString>

#include <optional>

namespace testsupport {

// One row of the layout table for a test, the name and position first and the rest said by
// name, so that no two ways of writing a row can be confused:
//     row(u"内容"_s, 40).content(u"标题"_s).print(false)
// Unless said, the row sits on line com / 40, as the sample layout's rows do, has no content
// (NULL) and is printed. A NULL name is std::nullopt.
class LayoutRowBuilder {
public:
    LayoutRowBuilder(std::optional<QString> item, std::optional<qint32> com)
        : m_row{std::move(item), com, com ? std::optional<qint32>(*com / 40) : std::nullopt, std::nullopt, true}
    {
    }

    LayoutRowBuilder line(std::optional<qint32> line) const { return with(&LayoutRow::line, line); }
    LayoutRowBuilder content(std::optional<QString> content) const { return with(&LayoutRow::content, std::move(content)); }
    LayoutRowBuilder print(bool print) const { return with(&LayoutRow::print, print); }

    operator LayoutRow() const { return m_row; }

private:
    template <class Field, class Value>
    LayoutRowBuilder with(Field LayoutRow::*field, Value value) const
    {
        LayoutRowBuilder changed = *this;
        changed.m_row.*field = std::move(value);
        return changed;
    }

    LayoutRow m_row;
};

inline LayoutRowBuilder row(std::optional<QString> item, std::optional<qint32> com)
{
    return LayoutRowBuilder(std::move(item), com);
}
// nullptr would make an empty name, not a NULL one: say std::nullopt.
LayoutRowBuilder row(std::nullptr_t, std::optional<qint32>) = delete;

} // namespace testsupport
