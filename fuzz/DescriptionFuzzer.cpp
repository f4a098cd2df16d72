/*
 * Takes one input per call through parse, check and write-back. The entry point parses the bytes,
 * checkAccepted() tests the resulting lines, and checkRoundTrip() turns them into text with
 * written(), parses that and compares the two results. FUZZ_CHECK aborts instead of throwing, so a
 * failed check is not swallowed by the catch blocks around these calls.
 */
#include "DescriptionParser_p.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>

// Feeds arbitrary bytes to the window description reader. A refusal (EComponentError naming the
// file) is the expected answer to a bad description; any other exception escapes and is a
// finding. An accepted description must keep the reader's promises: it starts with a
// component line, lines come in file order, every line has its names, and writing the lines
// back out in the description's syntax reads back to the same lines.
namespace {

const QString fileName = QStringLiteral("Fuzz.form");

// ASCII only, tested by range, because QChar's own letter and digit tests also accept other
// scripts: "_a1" passes, "1a" and "é" do not. The empty test comes first because front() needs a
// character.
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
    // written() emits this text as the number, so an empty one would leave nothing after the
    // equals sign.
    case forms::DescriptionValue::Integer:
    case forms::DescriptionValue::Real:
        FUZZ_CHECK(!value.text.isEmpty(), "a number has no source text");
        break;
    case forms::DescriptionValue::String:
        break;
    }
}

// The description's syntax for one value, as a tool writing a description would produce it.
QString written(const forms::DescriptionValue &value)
{
    switch (value.kind) {
    case forms::DescriptionValue::String: {
        QString out = QStringLiteral("\"");
        for (const QChar c : value.text) {
            // Quote and backslash get a backslash in front, so a"b is written as "a\"b" and the
            // inner quote does not end the string.
            if (c == u'"' || c == u'\\') {
                out += u'\\';
                out += c;
            } else if (c == u'\n') {
                out += QStringLiteral("\\n");
            } else if (c == u'\t') {
                out += QStringLiteral("\\t");
            } else {
                out += c;
            }
        }
        return out + u'"';
    }
    case forms::DescriptionValue::Integer:
    case forms::DescriptionValue::Real:
    case forms::DescriptionValue::Name:
        return value.text;
    case forms::DescriptionValue::Set:
        // An empty set comes out as [] and two names as [a, b]; lists below do the same with round
        // brackets, writing each item recursively.
        return u'[' + value.names.join(QStringLiteral(", ")) + u']';
    case forms::DescriptionValue::List: {
        QStringList items;
        for (const forms::DescriptionValue &item : value.items) {
            items.append(written(item));
        }
        return u'(' + items.join(QStringLiteral(", ")) + u')';
    }
    }
    // Reached only by a kind outside the cases above. Leaving out a default lets the compiler warn
    // when a new kind has no syntax here.
    return QString();
}

QByteArray written(const forms::Description &description)
{
    QString out;
    for (const forms::DescriptionLine &line : description.lines) {
        if (line.kind == forms::DescriptionLine::Component) {
            out += line.component + QStringLiteral(" : ") + line.className;
        } else {
            // A path of Font and Name on component Form1 gives "Form1.Font.Name = " and then the
            // value.
            out += line.component + u'.' + line.path.join(u'.') + QStringLiteral(" = ") + written(line.value);
        }
        out += u'\n';
    }
    return out.toUtf8();
}

bool sameValue(const forms::DescriptionValue &a, const forms::DescriptionValue &b)
{
    // Equal item counts are settled here, so the loop below can index both lists by the same i.
    if (a.kind != b.kind || a.text != b.text || a.integer != b.integer || a.names != b.names
        || a.items.size() != b.items.size()) {
        return false;
    }
    // Numbers are compared by their source text above; the parsed value follows from it.
    for (qsizetype i = 0; i < a.items.size(); ++i) {
        if (!sameValue(a.items.at(i), b.items.at(i))) {
            return false;
        }
    }
    return true;
}

void checkRoundTrip(const forms::Description &description)
{
    forms::Description again;
    try {
        again = forms::parseDescription(written(description), fileName);
    } catch (const EComponentError &error) {
        // Caught here because the caller's handler would take this refusal for an ordinary one of
        // the input. The parser's reason is printed first, since FUZZ_CHECK reports only its fixed
        // text.
        std::fprintf(stderr, "%s\n", error.what());
        FUZZ_CHECK(false, "an accepted description, written back out, is refused");
    }
    // Must precede the loop, which uses one index for both descriptions.
    FUZZ_CHECK(again.lines.size() == description.lines.size(), "written back out, the lines differ in number");
    for (qsizetype i = 0; i < again.lines.size(); ++i) {
        const forms::DescriptionLine &a = description.lines.at(i);
        const forms::DescriptionLine &b = again.lines.at(i);
        FUZZ_CHECK(a.kind == b.kind && a.component == b.component && a.className == b.className && a.path == b.path,
                   "written back out, a line names other things");
        FUZZ_CHECK(sameValue(a.value, b.value), "written back out, a value reads differently");
    }
}

void checkAccepted(const forms::Description &description)
{
    FUZZ_CHECK(description.fileName == fileName, "the description forgot its file name");
    FUZZ_CHECK(!description.lines.isEmpty(), "an empty description was accepted");
    FUZZ_CHECK(description.lines.first().kind == forms::DescriptionLine::Component,
               "the first line is not the window's own");
    // Starting at 0 makes the first line number at least 1, and the strict comparison also refuses
    // two entries with the same number.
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

// libFuzzer finds this function by its unmangled name, hence extern "C". The size is passed on
// explicitly, so zero bytes inside the input reach the parser.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const forms::Description description = forms::parseDescription(text, fileName);
        checkAccepted(description);
        checkRoundTrip(description);
    } catch (const EComponentError &error) {
        FUZZ_CHECK(error.message().startsWith(fileName), "a refusal does not name the file");
    }
    return 0;
}
