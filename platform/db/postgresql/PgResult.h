#pragma once

#include <QString>
#include <QVariant>

#include <memory>

struct pg_result;

namespace db {

// The rows (or the count of changed rows) a statement gave back: owns libpq's result and frees
// it on destruction. Move-only. Rows and columns count from 0.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result *result);
    PgResult(PgResult &&) noexcept = default;
    PgResult &operator=(PgResult &&) noexcept = default;

    // libpq's result, still owned here; null for a default-made result.
    pg_result *handle() const { return m_result.get(); }

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    // The value as the server wrote it in text.
    QString text(int row, int column) const;
    // The value in the nearest Qt type for its column's type: boolean → bool, smallint/integer/
    // bigint → qint64, real/double → double, bytea → QByteArray, anything else → QString;
    // NULL → an invalid QVariant.
    QVariant value(int row, int column) const;
    // The server's word for what was done: "INSERT 0 1", "COMMIT", "ROLLBACK".
    QString commandTag() const;
    // Rows an INSERT, UPDATE or DELETE changed.
    qint64 affectedRows() const;

private:
    struct Free {
        void operator()(pg_result *result) const;
    };
    std::unique_ptr<pg_result, Free> m_result;
};

} // namespace db
