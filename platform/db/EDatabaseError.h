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
    using EDatabaseError::EDatabaseError;
};
