/*
 * Reads a window description from UTF-8 bytes into a list of lines, each either declaring a
 * component or setting one property. parseDescription splits the text and gives every line that is
 * not blank or a comment to its own LineScanner, whose position moves forward as names, signs and
 * values are taken. The first error throws, so a caller gets a complete description or none.
 * Whether classes, components and properties exist is not checked here.
 */
#include "DescriptionParser_p.h"

#include <QCoreApplication>
#include <QStringDecoder>

// The reader of window descriptions: text to lines, without touching any object, so that it can
// be checked (and fuzzed) on its own.
namespace forms {

namespace {

// ---------------------------------------------------------------------------------------------
// Parsing: one line at a time, so that every error can name its line.

class LineScanner {
public:
    // Keeps a view of the text and a reference to the file name, so both must outlive the scanner.
    // Lines count from 1.
    LineScanner(QStringView text, const QString &fileName, int line)
        : m_text(text), m_fileName(fileName), m_line(line)
    {
    }

    [[noreturn]] void fail(const QString &what) const
    {
        throw EComponentError(
            QCoreApplication::translate("Description", "%1, line %2: %3").arg(m_fileName).arg(m_line).arg(what));
    }

    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace()) {
            ++m_pos;
        }
    }
    bool atEnd()
    {
        skipSpaces();
        return m_pos >= m_text.size();
    }
    // Skips spaces but leaves the character itself in place. Since accept() and expect() go
    // through here, "Name:Class" and "Name : Class" read the same.
    bool peek(QChar c)
    {
        skipSpaces();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }
    bool accept(QChar c)
    {
        if (peek(c)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(QChar c, const QString &after)
    {
        if (!accept(c)) {
            fail(QCoreApplication::translate("Description", "expected '%1' after %2").arg(c).arg(after));
        }
    }

    // ASCII identifiers only: component, class, property and value names are code names.
    QString identifier(const QString &what)
    {
        skipSpaces();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
            const bool digit = c >= u'0' && c <= u'9';
            // A digit may not come first: "Edit1" is read whole, while "1Edit" yields nothing and
            // fails below.
            if (!(letter || (digit && m_pos > start))) {
                break;
            }
            ++m_pos;
        }
        if (m_pos == start) {
            fail(QCoreApplication::translate("Description", "expected %1").arg(what));
        }
        return m_text.sliced(start, m_pos - start).toString();
    }

    // The first character decides the kind of value. What follows the value is left to the caller,
    // which checks for a comma, a bracket or the end of the line.
    DescriptionValue value()
    {
        skipSpaces();
        if (m_pos >= m_text.size()) {
            fail(QCoreApplication::translate("Description", "expected a value"));
        }
        const QChar c = m_text[m_pos];
        if (c == u'"') {
            return stringValue();
        }
        if (c == u'-' || c == u'+' || c.isDigit()) {
            return numberValue();
        }
        if (c == u'[') {
            ++m_pos;
            DescriptionValue v;
            v.kind = DescriptionValue::Set;
            // "[]" is a valid empty set. After a comma another name is required, so "[a,]" fails.
            if (!accept(u']')) {
                do {
                    v.names.append(identifier(QCoreApplication::translate("Description", "a name in the set")));
                } while (accept(u','));
                expect(u']', QCoreApplication::translate("Description", "the names of a set"));
            }
            return v;
        }
        if (c == u'(') {
            ++m_pos;
            DescriptionValue v;
            v.kind = DescriptionValue::List;
            if (!accept(u')')) {
                do {
                    skipSpaces();
                    // Refusing nested lists and sets here also keeps the recursion through value()
                    // one level deep.
                    if (peek(u'(') || peek(u'[')) {
                        fail(QCoreApplication::translate("Description", "lists hold plain values only"));
                    }
                    v.items.append(value());
                } while (accept(u','));
                expect(u')', QCoreApplication::translate("Description", "the values of a list"));
            }
            return v;
        }
        // Anything else must be a bare name. True, enum keys, handlers and component names all
        // arrive in this form, and the property's type later tells them apart.
        DescriptionValue v;
        v.kind = DescriptionValue::Name;
        v.text = identifier(QCoreApplication::translate("Description", "a value"));
        return v;
    }

private:
    // Expects the position to be on the opening quote. A string cannot run over the end of its
    // line; a line break is written as \n.
    DescriptionValue stringValue()
    {
        ++m_pos; // opening quote
        QString out;
        while (true) {
            if (m_pos >= m_text.size()) {
                fail(QCoreApplication::translate("Description", "the string is not closed"));
            }
            const QChar c = m_text[m_pos++];
            if (c == u'"') {
                break;
            }
            if (c == u'\\') {
                if (m_pos >= m_text.size()) {
                    fail(QCoreApplication::translate("Description", "the string is not closed"));
                }
                // A backslash takes the next character with it, so \" does not end the string.
                // Unknown escapes are errors, which means a literal backslash must be doubled.
                const QChar e = m_text[m_pos++];
                if (e == u'"' || e == u'\\') {
                    out.append(e);
                } else if (e == u'n') {
                    out.append(u'\n');
                } else if (e == u't') {
                    out.append(u'\t');
                } else {
                    fail(QCoreApplication::translate("Description", "unknown escape '\\%1' in a string").arg(e));
                }
                continue;
            }
            out.append(c);
        }
        DescriptionValue v;
        v.kind = DescriptionValue::String;
        v.text = out;
        return v;
    }

    // Collects the characters loosely and lets the conversion judge them: "1.2.3" is taken whole
    // and then refused.
    DescriptionValue numberValue()
    {
        const qsizetype start = m_pos;
        if (m_text[m_pos] == u'-' || m_text[m_pos] == u'+') {
            ++m_pos;
        }
        bool real = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            // Only ASCII digits count. A digit of another script gets past value() but adds
            // nothing here, so the source stays short or empty.
            if (c.isDigit() && c.unicode() < 128) {
                // A sign inside a number is taken only right after the exponent letter. "1e-5" is
                // one number; "1-5" stops after the 1, and the rest is reported as unexpected
                // text.
                ++m_pos;
            } else if (c == u'.' || c == u'e' || c == u'E'
                       || ((c == u'-' || c == u'+') && (m_text[m_pos - 1] == u'e' || m_text[m_pos - 1] == u'E'))) {
                real = true;
                ++m_pos;
            } else {
                break;
            }
        }
        const QString source = m_text.sliced(start, m_pos - start).toString();
        DescriptionValue v;
        // The source text is kept so that a later range error can quote the number as written.
        v.text = source;
        bool ok = false;
        if (real) {
            v.kind = DescriptionValue::Real;
            v.real = source.toDouble(&ok);
        } else {
            v.kind = DescriptionValue::Integer;
            // A whole number beyond 64 bits clears ok and is refused below.
            v.integer = source.toLongLong(&ok);
            // Set for whole numbers too, so that a reader wanting a double need not look at the
            // kind.
            v.real = double(v.integer);
        }
        if (!ok) {
            fail(QCoreApplication::translate("Description", "'%1' is not a number that fits").arg(source));
        }
        return v;
    }

    QStringView m_text;
    const QString &m_fileName;
    int m_line;
    qsizetype m_pos = 0;
};

} // namespace

Description parseDescription(const QByteArray &bytes, const QString &fileName)
{
    Description description;
    description.fileName = fileName;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Bad bytes are known only after decoding, so this check has to follow the conversion.
    if (decoder.hasError()) {
        throw EComponentError(
            QCoreApplication::translate("Description", "%1: the file is not valid UTF-8 text").arg(fileName));
    }
    // The pieces are views into text, which must stay alive and unchanged throughout the loop.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QStringView raw = lines[i];
        if (raw.endsWith(u'\r')) {
            raw.chop(1);
        }
        const QStringView trimmed = raw.trimmed();
        // '#' starts a comment only at the beginning of a line; after a setting it is unexpected
        // text.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
            continue;
        }
        // Skipped lines are counted too, so the number matches the one an editor shows.
        LineScanner scan(trimmed, fileName, i + 1);
        DescriptionLine line;
        line.line = i + 1;
        line.component = scan.identifier(QCoreApplication::translate("Description", "a component name"));
        if (scan.accept(u':')) {
            line.kind = DescriptionLine::Component;
            line.className = scan.identifier(QCoreApplication::translate("Description", "a class name after ':'"));
        } else if (scan.peek(u'.')) {
            line.kind = DescriptionLine::Setting;
            while (scan.accept(u'.')) {
                QString segment
                    = scan.identifier(QCoreApplication::translate("Description", "a property name after '.'"));
                if (scan.accept(u'[')) {
                    const DescriptionValue index = scan.value();
                    // Zero is kept out because the builder reads 0 as "no index". The upper limit
                    // also keeps the number within an int, which the builder converts it to.
                    if (index.kind != DescriptionValue::Integer || index.integer < 1 || index.integer > 100000) {
                        scan.fail(QCoreApplication::translate("Description", "an item index counts from 1"));
                    }
                    scan.expect(u']', QCoreApplication::translate("Description", "the item index"));
                    // The index is written back from its number, so "[ 02 ]" becomes "[2]", the
                    // form the builder takes apart.
                    segment += QStringLiteral("[%1]").arg(index.integer);
                }
                line.path.append(segment);
            }
            scan.expect(
                u'=', QCoreApplication::translate("Description", "'%1.%2'").arg(line.component, line.path.join(u'.')));
            line.value = scan.value();
        } else {
            scan.fail(QCoreApplication::translate("Description", "expected ': Class' or '.Property = value' after '%1'")
                          .arg(line.component));
        }
        // One line holds one declaration or setting; anything left over is an error and is not
        // silently dropped.
        if (!scan.atEnd()) {
            scan.fail(QCoreApplication::translate("Description", "unexpected text at the end of the line"));
        }
        description.lines.append(line);
    }
    // The builder takes the first line as the window's own without checking its kind. Emptiness is
    // tested first, since first() needs an element.
    if (description.lines.isEmpty() || description.lines.first().kind != DescriptionLine::Component) {
        throw EComponentError(
            QCoreApplication::translate("Description",
                                        "%1: the description must start with the window's own line, 'Name : Class'")
                .arg(fileName));
    }
    return description;
}

} // namespace forms
