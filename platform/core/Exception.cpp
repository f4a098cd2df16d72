#include "Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()),
      m_address(__builtin_return_address(0))
{
}

QString Exception::className() const
{
    const char *mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString withFullStopIfAfterDot(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

QString withFullStopUnlessPresent(const QString &message)
{
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.'))) {
        return message + QLatin1Char('.');
    }
    return message;
}
