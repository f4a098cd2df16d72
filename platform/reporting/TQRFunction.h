#pragma once

#include <QObject>
#include <QString>

// A named expression kept with the report (PAGENUMBER "0", REPORTTITLE "''"). Stored as the
// description gives it; the engine does not evaluate expressions.
class TQRFunction : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER m_name)
    Q_PROPERTY(QString Expression MEMBER m_expression)

public:
    Q_INVOKABLE explicit TQRFunction(QObject *owner = nullptr);

    QString name() const { return m_name; }
    QString expression() const { return m_expression; }

private:
    QString m_name;
    QString m_expression;
};
