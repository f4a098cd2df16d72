#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The fonts' text maps (ToUnicode CMaps) in the PDFs Qt's writer makes, read and written again;
// see PdfTextLayer.h for why they are rewritten.
namespace reporting::pdftext {

// The codes of a string: the writer's fonts use two-byte Identity codes, high byte first.
// Nothing when the bytes are odd in number.
std::optional<std::vector<unsigned>> cidsOf(const std::string &bytes);

// What each glyph (by its code) of a font reads as.
using TextMap = std::map<unsigned, QString>;

// A map as the writer makes it, from its bfchar and bfrange entries; entries it cannot read
// are left out.
TextMap readTextMap(const std::string &cmap);
// A map's stream: every glyph with a text, in bfchar sections (a section holds at most 100).
std::string textMapStream(const TextMap &map);

// The UTF-16 units of `text` as hex digits, high byte first: how a map and a span's own text
// write characters.
std::string hexUtf16BigEndian(const QString &text);

} // namespace reporting::pdftext
