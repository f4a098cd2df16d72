#pragma once

#include <QString>

#include <optional>
#include <vector>

// One row of the layout table. An unset optional is a NULL in the table.
struct LayoutRow {
    std::optional<QString> item;     // 项目: the name of the field an element prints
    std::optional<qint32> com;       // com: the element's left and top, screen pixels
    std::optional<qint32> line;      // line
    std::optional<QString> content;  // 内容
    bool print = true;               // 是否打印 (NOT NULL)
};

// The one definition of the layout table: where it lives (alias), its name, its fields, and
// how a new database holding it is made. The program's windows never create tables; the tool,
// the first start (DefaultDatabase) and the tests do, through createLayoutDatabase().
namespace LayoutTable {

QString alias();        // "报表"
QString tableName();    // "item"

// Field names, as in the CREATE TABLE statement.
QString idField();      // "ID"
QString itemField();    // "项目"
QString comField();     // "com"
QString lineField();    // "line"
QString contentField(); // "内容"
QString printField();   // "是否打印"

// CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, "项目" VARCHAR(50), com INTEGER,
//   line INTEGER, "内容" VARCHAR(50), "是否打印" BOOLEAN NOT NULL)
QString createStatement();

// A few rows that make a good first preview: each names a field of the table at its own
// position; the last row's values are what every element prints.
std::vector<LayoutRow> sampleRows();

// Creates a new SQLite file at `path` in WAL mode holding the table and `rows` (in one
// transaction). Refuses, with an EDatabaseError naming the file, when the file exists; on any
// failure removes what it created.
void createLayoutDatabase(const QString &path, const std::vector<LayoutRow> &rows);

} // namespace LayoutTable
