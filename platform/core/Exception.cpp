/*
 * Holds the out-of-line parts of the exception root and the helpers that prepare error text for
 * display. messageOf() and reasonOf() take the text from any std::exception, the two full-stop
 * functions finish it as a sentence, and withControlsEscaped() makes control characters visible.
 * Both full-stop functions share fullStop() and endsLikeASentence(), so they follow the same
 * language.
 */
#include "Exception.h"

#include "Languages.h"

#include <QCoreApplication>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

// m_utf8 is built from m_message because the parameter has been moved from by then; this relies on
// m_message being declared first in the class.
Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()),
      m_address(__builtin_return_address(0))
{
}

Exception::Exception(QString message, QString reason)
    : m_message(std::move(message)), m_reason(std::move(reason)), m_utf8(m_message.toStdString()),
      m_address(__builtin_return_address(0))
{
}

QString Exception::className() const
{
    // Exception is polymorphic, so typeid gives the class of the object thrown, not of this base.
    return demangledName(typeid(*this));
}

QString messageOf(const std::exception &error)
{
    const auto *ours = dynamic_cast<const Exception *>(&error);
    return ours ? ours->message() : QString::fromUtf8(error.what());
}

QString reasonOf(const std::exception &error)
{
    const auto *ours = dynamic_cast<const Exception *>(&error);
    return ours ? ours->reason() : QString::fromUtf8(error.what());
}

QString demangledName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

namespace {

// The user's language's full stop: a Chinese message ends with the ideographic one.
QString fullStop()
{
    return QCoreApplication::translate("Exception", ".");
}

// A sentence that already ends in the language's own way. The language is the user's as long as
// its catalogue gave the stop: a program whose catalogue is not installed speaks English
// whatever the locale. English has only the full stop.
bool endsLikeASentence(const QString &message, const QString &stop)
{
    QStringList ends{stop};
    const QString code = i18n::languageFor(QLocale());
    for (const i18n::Language &language : i18n::languages()) {
        if (language.code == code && language.sentenceEnds.contains(stop)) {
            ends = language.sentenceEnds;
        }
    }
    for (const QString &end : ends) {
        if (message.endsWith(end)) {
            return true;
        }
    }
    return false;
}

} // namespace

QString withFullStopIfAfterDot(const QString &message)
{
    const QString stop = fullStop();
    // Compares character codes: "Done!" is left alone because '!' (0x21) sorts before '.' (0x2E),
    // while a message ending in a letter goes on to the language test.
    if (!message.isEmpty() && message.back() > QLatin1Char('.') && !endsLikeASentence(message, stop)) {
        return message + stop;
    }
    return message;
}

QString withFullStopUnlessPresent(const QString &message)
{
    const QString stop = fullStop();
    // The '.' is tested apart from the language's ends, so a message ending in it gets no second
    // mark where the stop is '。'.
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.')) && !endsLikeASentence(message, stop)) {
        return message + stop;
    }
    return message;
}

QString withControlsEscaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // These direction marks, embeddings, overrides and isolates are format characters in
        // Unicode, not controls, so the category test below would let them through.
        const bool bidi = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)
            || code == 0x200E || code == 0x200F;
        if (c.category() != QChar::Other_Control && !bidi) {
            shown.append(c);
        } else if (code == u'\n') {
            shown.append(QStringLiteral("\\n"));
        } else if (code == u'\t') {
            shown.append(QStringLiteral("\\t"));
        } else if (code == u'\r') {
            shown.append(QStringLiteral("\\r"));
        } else if (code < 0x100) {
            // Two hex digits, so escape (0x1B) becomes \x1b. Unicode's control characters all lie
            // below 0x100, which leaves only the direction characters for the last branch.
            shown.append(QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0')));
        } else {
            shown.append(QStringLiteral("\\u{%1}").arg(int(code), 4, 16, QLatin1Char('0')));
        }
    }
    return shown;
}
