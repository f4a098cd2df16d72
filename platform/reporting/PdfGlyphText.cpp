#include "PdfGlyphText_p.h"

#include <QList>
#include <QStringView>

#include <tuple>

namespace reporting::pdftext {

// Radicals and compatibility ideographs share their shape with a unified ideograph; when a glyph
// stood for both, the unified one is what a reader searches for. Control codes (the writer names
// the space glyph by TAB) come last too.
bool isTwinOrControl(const QString &text)
{
    const QList<uint> codes = QStringView(text).toUcs4();
    if (codes.size() != 1) {
        return false;
    }
    const uint code = codes.front();
    return code < 0x20 || (code >= 0x2E80 && code <= 0x2FDF) || (code >= 0xF900 && code <= 0xFAFF)
           || (code >= 0x2F800 && code <= 0x2FA1F);
}

QString preferred(const Drawn &drawn)
{
    auto rank = [](const std::pair<const QString, int> &candidate) {
        return std::make_tuple(isTwinOrControl(candidate.first), -candidate.second, candidate.first);
    };
    auto best = drawn.begin();
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        if (rank(*it) < rank(*best)) {
            best = it;
        }
    }
    return best->first;
}

// The characters of `run`, one string per code point.
std::vector<QString> characters(const QString &run)
{
    std::vector<QString> result;
    for (const uint code : QStringView(run).toUcs4()) {
        result.push_back(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
    }
    return result;
}

// Whether a glyph drawn for `character` can carry the writer's name `named`. The writer names
// a glyph by the lowest code point up to U+FFFF that the font draws with it, so a glyph drawn for
// a character is named by that character or a lower one; it has no name when no code point of
// the font's map draws it (a character beyond U+FFFF, a ligature, a contextual form).
// The missing-glyph box (glyph 0) stands for anything. A pairing that breaks this is not what was
// drawn, and the run is judged as a whole.
bool canBeNamed(unsigned cid, const QString &character, const TextMap &writers)
{
    const auto found = writers.find(cid);
    if (cid == 0 || found == writers.end() || found->second.isEmpty()) {
        return true;
    }
    const QList<uint> named = QStringView(found->second).toUcs4();
    // Arabic letters take the glyphs of their presentation forms, which the writer names.
    return named.size() == 1
           && (named.front() <= QStringView(character).toUcs4().value(0)
               || found->second.normalized(QString::NormalizationForm_KC) == character);
}

// Scripts whose glyphs may come in another order than their characters (a vowel sign drawn
// before the consonant it follows), so that the n-th glyph need not be the n-th character.
bool mayReorder(const QString &run)
{
    for (const char32_t code : QStringView(run).toUcs4()) {
        switch (QChar::script(code)) {
        case QChar::Script_Devanagari:
        case QChar::Script_Bengali:
        case QChar::Script_Gurmukhi:
        case QChar::Script_Gujarati:
        case QChar::Script_Oriya:
        case QChar::Script_Tamil:
        case QChar::Script_Telugu:
        case QChar::Script_Kannada:
        case QChar::Script_Malayalam:
        case QChar::Script_Sinhala:
        case QChar::Script_Tibetan:
        case QChar::Script_Myanmar:
        case QChar::Script_Khmer:
        case QChar::Script_Balinese:
        case QChar::Script_Javanese:
        case QChar::Script_TaiTham:
        case QChar::Script_Chakma:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace reporting::pdftext
