#pragma once

#include "Exception.h"

// Errors of the database engine: aliases and their configuration, tables, fields, posts.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// The alias configuration: a missing or unreadable file, a malformed line, an unknown alias.
class EConfigError : public EDatabaseError {
public:
    // A missing file or alias usually means the program was never set up on this machine;
    // a program can then say how to set it up.
    enum class Problem { Other, MissingFile, MissingAlias };

    explicit EConfigError(QString message, Problem problem = Problem::Other)
        : EDatabaseError(std::move(message)), m_problem(problem)
    {
    }
    Problem problem() const noexcept { return m_problem; }

private:
    Problem m_problem;
};
