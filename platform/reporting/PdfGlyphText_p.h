#pragma once

#include "PdfTextMap_p.h"

#include <QString>

#include <map>
#include <vector>

// Which characters a glyph of the writer's fonts was drawn for, and how the text layer names it;
// see PdfTextLayer.h.
namespace reporting::pdftext {

// The characters of `run`, one string per code point.
std::vector<QString> characters(const QString &run);

// Radicals and compatibility ideographs share their shape with a unified ideograph; when a glyph
// stood for both, the unified one is what a reader searches for. Control codes (the writer names
// the space glyph by TAB) come last too.
bool isTwinOrControl(const QString &text);

// What one glyph of one font was drawn for, and how often.
using Drawn = std::map<QString, int>;

// The name a glyph gets among what it was drawn for: the most frequent, a unified ideograph
// before the radical or compatibility ideograph that shares its shape.
QString preferred(const Drawn &drawn);

// Whether a glyph drawn for `character` can carry the writer's name `named`. The writer names
// a glyph by the lowest code point up to U+FFFF that the font draws with it, so a glyph drawn for
// a character is named by that character or a lower one; it has no name when no code point of
// the font's map draws it (a character beyond U+FFFF, a ligature, a contextual form).
// The missing-glyph box (glyph 0) stands for anything. A pairing that breaks this is not what was
// drawn, and the run is judged as a whole.
bool canBeNamed(unsigned cid, const QString &character, const TextMap &writers);

// Scripts whose glyphs may come in another order than their characters (a vowel sign drawn
// before the consonant it follows), so that the n-th glyph need not be the n-th character.
bool mayReorder(const QString &run);

} // namespace reporting::pdftext
