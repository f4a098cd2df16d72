#include "Description.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes to the window description reader. A refusal (EComponentError naming the
// file) is the expected answer to a bad description; any other exception escapes and is a
// finding. An accepted description must keep the reader's promises: it starts with a
// component line, lines come in file order, and every line has its names.
namespace {

const QString fileName = QStringLiteral("Fuzz.form");

bool isCodeName(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit()) {
        return false;
    }
    for (const QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

void checkValue(const forms::DescriptionValue &value)
{
    switch (value.kind) {
    case forms::DescriptionValue::Name:
        FUZZ_CHECK(isCodeName(value.text), "a name value is not a code name");
        break;
    case forms::DescriptionValue::Set:
        for (const QString &name : value.names) {
            FUZZ_CHECK(isCodeName(name), "a set holds something that is not a code name");
        }
        break;
    case forms::DescriptionValue::List:
        for (const forms::DescriptionValue &item : value.items) {
            FUZZ_CHECK(item.kind != forms::DescriptionValue::List && item.kind != forms::DescriptionValue::Set,
                       "a list holds a list or a set");
        }
        break;
    case forms::DescriptionValue::Integer:
    case forms::DescriptionValue::Real:
        FUZZ_CHECK(!value.text.isEmpty(), "a number has no source text");
        break;
    case forms::DescriptionValue::String:
        break;
    }
}

void checkAccepted(const forms::Description &description)
{
    FUZZ_CHECK(description.fileName == fileName, "the description forgot its file name");
    FUZZ_CHECK(!description.lines.isEmpty(), "an empty description was accepted");
    FUZZ_CHECK(description.lines.first().kind == forms::DescriptionLine::Component,
               "the first line is not the window's own");
    int previousLine = 0;
    for (const forms::DescriptionLine &line : description.lines) {
        FUZZ_CHECK(line.line > previousLine, "lines are not in file order");
        previousLine = line.line;
        FUZZ_CHECK(isCodeName(line.component), "a component name is not a code name");
        if (line.kind == forms::DescriptionLine::Component) {
            FUZZ_CHECK(isCodeName(line.className), "a class name is not a code name");
        } else {
            FUZZ_CHECK(!line.path.isEmpty(), "a setting without a property");
            checkValue(line.value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        checkAccepted(forms::parseDescription(text, fileName));
    } catch (const EComponentError &error) {
        FUZZ_CHECK(error.message().startsWith(fileName), "a refusal does not name the file");
    }
    return 0;
}
