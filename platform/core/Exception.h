#pragma once

#include <QString>

#include <exception>
#include <string>
#include <typeinfo>

// Root of every error the platform layer raises. The message is a whole sentence meant for the
// user; it names the thing that failed (alias, file and line, window and component, field).
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    // `reason`: the message without what it promises about the user's typing ("your changes
    // are kept in the editor"), for when the program ends and the typing goes with it.
    Exception(QString message, QString reason);

    const QString &message() const noexcept { return m_message; }
    // Why it failed, and nothing on what becomes of the typing; the message when it says none.
    const QString &reason() const noexcept { return m_reason.isEmpty() ? m_message : m_reason; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

    // The dynamic class name, as the error boxes show it ("EDatabaseError").
    QString className() const;

    // Where the error was raised: the code that constructed it. Only informative.
    const void *address() const noexcept { return m_address; }

private:
    QString m_message;
    QString m_reason;
    std::string m_utf8;
    const void *m_address;
};

// Errors of the window description and of component properties.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// The message to show for any std::exception: ours carry it as a QString, the rest as UTF-8
// what().
QString messageOf(const std::exception &error);
// The same, without what it says becomes of the user's typing (Exception::reason()).
QString reasonOf(const std::exception &error);

// The readable C++ name of a type ("db::EDatabaseError"), or its raw name if that fails.
QString demangledName(const std::type_info &type);

// Adds a full stop to a message for display when its last character sorts after '.'.
// Used by the application's default handler. The stop is the user's language's: under Chinese
// it is '。', and a message already ending in one of the language's sentence ends
// (i18n::Language; '。', '！' or '？') gets none.
QString withFullStopIfAfterDot(const QString &message);

// Adds a full stop unless the message is empty or already ends in one, or in another of the
// language's sentence ends (in Chinese, '。', and none after '！' or '？'). Used by the
// last-chance handler.
QString withFullStopUnlessPresent(const QString &message);

// The text with every control character written as an escape ("\n", "\t", "\x1b") and
// the characters that turn text around (bidirectional overrides) as "\u{202e}", so that a
// name or path read from a file can go to a terminal or a message without steering either.
QString withControlsEscaped(const QString &text);
