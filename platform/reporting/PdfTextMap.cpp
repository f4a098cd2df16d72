/*
 * Converts a font's ToUnicode CMap to a map from two-byte glyph codes to text and back, with the
 * helpers for big-endian strings that both directions and the content reader need. Reading gathers
 * strings into an entry until it is complete for its section, then stores it; words reset the
 * entry. Writing puts out single entries only, so a range that was read comes back as one line per
 * code.
 */
#include "PdfTextMap_p.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <memory>

namespace reporting::pdftext {

namespace {

// The two bytes at `at`, high byte first.
unsigned bigEndian16(const std::string &bytes, size_t at)
{
    // Goes through unsigned char because char may be signed: a byte 0x80 would otherwise spread
    // ones over the high bits. The caller makes sure that `at + 1` is inside the string.
    return (unsigned(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// Characters beyond U+FFFF arrive as two surrogate units and are kept as such. A single byte left
// at the end is ignored.
QString fromUtf16BigEndian(const std::string &bytes)
{
    QString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.append(QChar(char16_t(bigEndian16(bytes, i))));
    }
    return text;
}

} // namespace

// An odd number of bytes cannot be two-byte codes and gives nullopt; an empty string gives an
// empty list, which is why callers wanting one code also check the size.
std::optional<std::vector<unsigned>> cidsOf(const std::string &bytes)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<unsigned> cids;
    cids.reserve(bytes.size() / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        cids.push_back(bigEndian16(bytes, i));
    }
    return cids;
}

// Four digits for each UTF-16 unit, so U+20000 becomes D840DC00.
std::string hexUtf16BigEndian(const QString &text)
{
    std::string hex;
    for (const QChar unit : text) {
        hex += QString::asprintf("%04X", unsigned(unit.unicode())).toStdString();
    }
    return hex;
}

// A font's ToUnicode CMap as the writer made it: bfchar and bfrange entries.
TextMap readTextMap(const std::string &cmap)
{
    using Tokenizer = QPDFTokenizer;
    Tokenizer tokenizer;
    tokenizer.allowEOF();
    auto input = std::make_shared<BufferInputSource>("text map", cmap);
    TextMap map;
    enum class Section { None, Chars, Ranges } section = Section::None;
    std::vector<Tokenizer::Token> entry;
    bool inArray = false;
    for (;;) {
        const Tokenizer::Token token = tokenizer.readToken(input, "text map", true);
        const auto type = token.getType();
        // A bad token ends the reading but keeps the entries found so far.
        if (type == Tokenizer::tt_eof || type == Tokenizer::tt_bad) {
            break;
        }
        if (type == Tokenizer::tt_word) {
            const std::string &word = token.getValue();
            if (word == "beginbfchar") {
                section = Section::Chars;
            } else if (word == "beginbfrange") {
                section = Section::Ranges;
            } else if (word == "endbfchar" || word == "endbfrange") {
                section = Section::None;
            }
            // Any word starts afresh, so an incomplete entry cannot run over into the next
            // section.
            entry.clear();
            inArray = false;
            continue;
        }
        if (section == Section::None) {
            continue;
        }
        if (type == Tokenizer::tt_array_open) {
            // Keeps the first text of the array from being taken for the third string of a plain
            // range.
            inArray = true;
            continue;
        }
        if (type == Tokenizer::tt_array_close) {
            // <first> <last> [<text> <text> ...]: one text per code.
            const auto first = entry.size() >= 2 ? cidsOf(entry[0].getValue()) : std::nullopt;
            if (first && first->size() == 1) {
                // <0005> <0007> [<0041> <0042> <0043>] maps 5 to A, 6 to B and 7 to C. The texts
                // present decide how many codes are set, not <last>.
                for (size_t i = 2; i < entry.size(); ++i) {
                    map[first->front() + unsigned(i - 2)] = fromUtf16BigEndian(entry[i].getValue());
                }
            }
            entry.clear();
            inArray = false;
            continue;
        }
        if (type != Tokenizer::tt_string) {
            continue;
        }
        entry.push_back(token);
        if (section == Section::Chars && entry.size() == 2) {
            const auto code = cidsOf(entry[0].getValue());
            if (code && code->size() == 1) {
                map[code->front()] = fromUtf16BigEndian(entry[1].getValue());
            }
            entry.clear();
        } else if (section == Section::Ranges && !inArray && entry.size() == 3) {
            // <first> <last> <text>: the text's last unit counts up with the code.
            const auto first = cidsOf(entry[0].getValue());
            const auto last = cidsOf(entry[1].getValue());
            if (first && last && first->size() == 1 && last->size() == 1) {
                QString text = fromUtf16BigEndian(entry[2].getValue());
                // <0010> <0012> <0041> maps 0x10 to A, 0x11 to B and 0x12 to C. An empty text
                // stops the loop at once, as it has no last unit to count up.
                for (unsigned code = first->front(); code <= last->front() && !text.isEmpty(); ++code) {
                    map[code] = text;
                    text.back() = QChar(char16_t(text.back().unicode() + 1));
                }
            }
            entry.clear();
        }
    }
    return map;
}

// Writes the complete map, not just changes, since the result replaces the font's whole stream.
// The code space covers all two-byte codes.
std::string textMapStream(const TextMap &map)
{
    std::string cmap = "/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n"
                       "1 begincodespacerange\n"
                       "<0000> <FFFF>\n"
                       "endcodespacerange\n";
    std::vector<std::pair<unsigned, QString>> entries;
    for (const auto &[code, text] : map) {
        // Codes without text are left out before the sections are cut, because each section states
        // its number of entries in advance.
        if (!text.isEmpty()) {
            entries.emplace_back(code, text);
        }
    }
    // A bfchar section holds at most 100 entries.
    for (size_t first = 0; first < entries.size(); first += 100) {
        // 250 entries give sections of 100, 100 and 50.
        const size_t count = std::min<size_t>(100, entries.size() - first);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (size_t i = first; i < first + count; ++i) {
            cmap += "<" + QString::asprintf("%04X", entries[i].first).toStdString() + "> <"
                    + hexUtf16BigEndian(entries[i].second) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end\n";
    return cmap;
}

} // namespace reporting::pdftext
