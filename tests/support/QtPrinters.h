#pragma once

#include <QDebug>
#include <QString>
#include <QVariant>

#include <ostream>

// Readable Qt values in GoogleTest's failure messages. Every source of every test program
// sees these (the support library adds this header to each one), because a test program
// holds one instantiation of GoogleTest's printer per type: a source compiled without them
// would leave QString printed as a list of two-byte objects in every file of the program.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QVariant &value, std::ostream *os)
{
    QString shown;
    QDebug(&shown) << value;
    *os << shown.toStdString();
}
