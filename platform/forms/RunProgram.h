#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace forms {

// Runs a program: makes its GuardedApplication (unless a QApplication exists already, as in
// tests) and its TApplication (unless one exists), runs `body` (the start-up and Run()), and is
// the last-chance handler for errors escaping it: the task-modal "Application Error" box reads
//   Exception <class> in module <program file> at <code address>.
//   <message, with a full stop unless it has one>
// and the same two lines go to stderr. Returns 1 then, else Run()'s exit code (0 after a
// normal end). Windows are shown only by Run(), so a failed start-up shows none.
int runProgram(int argc, char **argv, const std::function<void()> &body);

// The last-chance box's text (two lines) for `error`.
QString applicationErrorText(const std::exception &error);

} // namespace forms
