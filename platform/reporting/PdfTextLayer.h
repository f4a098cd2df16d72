#pragma once

#include "Page.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The text a reader takes out of our PDFs. Qt's PDF writer names each glyph in a font's text map
// by the lowest code point the font draws with it and leaves out characters beyond U+FFFF, so 目
// comes back as the Kangxi radical ⽬ (the font shares the glyph) and 𠀀 not at all. We know what
// each page drew, so after the writer is done we give every glyph the characters it was drawn
// for (qpdf reads and writes the file; the drawing itself is left as the writer made it).
namespace reporting {

// The pieces of text a page hands its device, in drawing order. Qt splits a line where it
// changes font (a fallback face for characters the first lacks); each piece is one string, and
// the PDF writer puts each into one text object of the page.
QStringList textRuns(const Page &page);

// The PDF `pdf`, as Qt's writer made it from pages that drew `pageRuns` (one list per page of
// the file, in order), with text that reads back as drawn: each font's text map names a glyph
// by the characters drawn with it; where one glyph stood for different characters (a radical and
// the ideograph that shares its shape, or several characters no font has, all drawn as the
// missing-glyph box), the map takes the unified ideograph or the most frequent, and the other
// places are marked with the text they really are. A page whose text objects do not match its
// runs one for one keeps the writer's text. Raises Exception, with the reason as the end of a
// sentence, when the PDF cannot be read.
QByteArray withDrawnText(const QByteArray &pdf, const QList<QStringList> &pageRuns);

} // namespace reporting
