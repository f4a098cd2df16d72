#pragma once

// Internal to platform_db, not for programs: what a SQLite failure means for the user, in
// words about their table, never the statement this program ran (that goes to the log).

#include <QString>

#include <chrono>

namespace db {
class SqliteError;
}

namespace db::sqlite {

// Where a failure happened, for its sentence: the table as stored, and where it lives ("the
// database file /x/报表.sqlite of alias '报表'").
struct ProblemPlace {
    QString table;
    QString where;
    std::chrono::milliseconds timeLimit{0};
};

// Why the database refused or stopped the work, as a clause that names the table and where it
// lives and can follow "could not be written: " or "cannot read its rows: ". Writes the whole
// failure, statement included, to the log.
QString problem(const SqliteError &error, const ProblemPlace &place);

// `conditions` joined with AND so that the expression stays shallow however many there are:
// SQLite refuses an expression nested more than 1,000 deep, which a plain chain of 1,000
// ANDs is.
QString allOf(const QStringList &conditions);

} // namespace db::sqlite
