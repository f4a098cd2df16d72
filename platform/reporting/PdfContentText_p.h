#pragma once

#include <optional>
#include <string>
#include <vector>

// The text objects of a page's content stream as Qt's PDF writer makes them; see
// PdfTextLayer.h. Offsets are bytes from the stream's start.
namespace reporting::pdftext {

// One text-showing operator: the font it drew in (the page's resource name), the glyphs (CIDs;
// the writer's fonts use two-byte Identity codes), where its operands start and where it ends.
// `marked` is set inside a span that already carries its own text, which the writer uses for the
// second pass of a synthesized bold face.
struct Show {
    std::string font;
    std::vector<unsigned> cids;
    long long start = 0;
    long long end = 0;
    bool marked = false;
};

// One BT ... ET of a content stream.
struct TextObject {
    long long start = 0;
    long long end = 0;
    std::vector<Show> shows;
};

// The text objects of a page's content, or nothing when it shows text in a way we do not read
// (a string of an odd number of bytes, a text object left open, a token that is not PDF).
std::optional<std::vector<TextObject>> readTextObjects(const std::string &content);

} // namespace reporting::pdftext
