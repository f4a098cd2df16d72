#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace db {

struct AliasEntry;
struct TableDefinition;
class TableDriver;
class Credentials;

// One kind of database an alias can name, as the rest of the engine sees it: the settings its
// aliases take, how it names what an alias points at, the table driver a TTable opens through,
// and how a tool makes a table there. Each driver lives in a folder of its own and is
// registered once, in DriverRegistry.cpp; nothing outside that folder knows its settings.
class DatabaseDriver {
public:
    virtual ~DatabaseDriver() = default;

    // The alias's driver= value, in lower case: "sqlite".
    virtual QString name() const = 0;
    // The keys an alias of this driver takes besides driver, in the order files and listings
    // show them.
    virtual QStringList keys() const = 0;
    // What is wrong with `value` for `key` (one of keys()) of alias `alias`, as a sentence
    // without its capital; empty when nothing is.
    virtual QString problem(const QString &alias, const QString &key, const QString &value) const = 0;
    // The value as the alias keeps it, read from a configuration file in `folder` (a path made
    // absolute there); most values are kept as written.
    virtual QString kept(const QString &key, const QString &value, const QString &folder) const;
    // What a finished section of alias `entry` still lacks, as a sentence without its capital;
    // empty when nothing.
    virtual QString lack(const AliasEntry &entry) const;
    // The refusal of `key`, which this driver does not take, in alias `alias`: a sentence
    // without its capital that names the keys it does take.
    virtual QString keyRefusal(const QString &key, const QString &alias) const = 0;

    // What `entry` names, on one line, for messages and listings: "/x/报表.sqlite",
    // "postgresql host=db1 dbname=layouts".
    virtual QString describe(const AliasEntry &entry) const = 0;
    // What `entry` names, as a sentence names it: "the database file /x/报表.sqlite", "the
    // PostgreSQL database host=db1 dbname=layouts".
    virtual QString database(const AliasEntry &entry) const = 0;
    // Whether what `entry` names is there, as far as can be told without reaching a server.
    virtual bool present(const AliasEntry &entry) const;

    // The table driver over the database `entry` names, reached and checked to be one; refuses,
    // naming `owner` and the alias, a database that cannot be used. A server that wants a
    // password gets it through `credentials` (borrowed; kept by the driver for reconnecting).
    virtual std::unique_ptr<TableDriver> openTable(const AliasEntry &entry, const QString &owner,
                                                   Credentials &credentials) const = 0;
    // `reportpad-db init` for an alias that is defined already: makes `definition` with its rows
    // where `entry` points, unless a table of that name is there (which is never touched), and
    // says what was done in one sentence. nullopt: this driver leaves a defined alias alone (a
    // database file is the user's). Raises EDatabaseError naming the alias on failure.
    virtual std::optional<QString> init(const AliasEntry &entry, const TableDefinition &definition) const = 0;
    // `reportpad-db watch`: makes the database itself tell every program with table `table`
    // open of each change to it, whoever makes it (or, with `remove`, stops that), and says
    // what was done in one sentence. nullopt: this driver has nothing to install (the
    // programs on a file see every change by themselves). Raises EDatabaseError naming the
    // alias, and the right that is missing, on failure.
    virtual std::optional<QString> watch(const AliasEntry &, const QString &, bool) const { return std::nullopt; }
};

} // namespace db
