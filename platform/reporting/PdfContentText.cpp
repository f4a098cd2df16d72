/*
 * Scans a page's content stream token by token, holding operands back until an operator word
 * arrives and then acting on that word. Text objects open at BT and close at ET; each show
 * operator in between adds its font, codes and byte range. The current font and the open
 * marked-content sequences are carried from operator to operator. Reading is all or nothing: input
 * that breaks the expected form gives nullopt, so a caller can rely on the offsets and counts it
 * receives.
 */
#include "PdfContentText_p.h"

#include "PdfTextMap_p.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <memory>

namespace reporting::pdftext {

std::optional<std::vector<TextObject>> readTextObjects(const std::string &content)
{
    using Tokenizer = QPDFTokenizer;
    Tokenizer tokenizer;
    tokenizer.allowEOF();
    auto input = std::make_shared<BufferInputSource>("page content", content);
    std::vector<Tokenizer::Token> operands;
    qpdf_offset_t operandsStart = -1;
    std::vector<TextObject> objects;
    std::optional<TextObject> current;
    std::string font;
    // For every marked-content sequence open inside the text object: whether it carries text.
    std::vector<bool> marks;
    // How many of the open sequences carry text, so nesting works: with a plain BMC inside an
    // /ActualText span, the inner EMC leaves this at 1 and later shows still count as marked.
    int markedWithText = 0;
    for (;;) {
        const Tokenizer::Token token = tokenizer.readToken(input, "page content", true);
        const qpdf_offset_t start = input->getLastOffset();
        const auto type = token.getType();
        if (type == Tokenizer::tt_eof) {
            break;
        }
        if (type == Tokenizer::tt_bad) {
            return std::nullopt;
        }
        if (type != Tokenizer::tt_word) {
            // The first operand's offset becomes the start of a show, so that text inserted there
            // lands before the operands and not between them and their operator.
            if (operands.empty()) {
                operandsStart = start;
            }
            operands.push_back(token);
            continue;
        }
        const std::string &op = token.getValue();
        if (op == "ID") {
            // Inline image data runs up to EI, which the tokenizer hands over as the next word.
            tokenizer.expectInlineImage(input);
            if (tokenizer.readToken(input, "page content", true).getType() != Tokenizer::tt_inline_image) {
                return std::nullopt;
            }
        } else if (op == "BT") {
            current = TextObject{start, 0, {}};
            marks.clear();
            markedWithText = 0;
        } else if (op == "ET") {
            if (!current) {
                return std::nullopt;
            }
            current->end = input->tell();
            objects.push_back(std::move(*current));
            current.reset();
        } else if (op == "Tf") {
            if (operands.size() != 2 || operands[0].getType() != Tokenizer::tt_name) {
                return std::nullopt;
            }
            // Kept beyond ET, since a font stays selected for later text objects. The value
            // includes the leading slash, which is how the font dictionary's keys are looked up.
            font = operands[0].getValue();
        } else if (op == "BDC" || op == "BMC") {
            const bool carriesText = std::any_of(operands.begin(), operands.end(), [](const Tokenizer::Token &operand) {
                return operand.getType() == Tokenizer::tt_name && operand.getValue() == "/ActualText";
            });
            marks.push_back(carriesText);
            markedWithText += carriesText ? 1 : 0;
        } else if (op == "EMC") {
            if (!marks.empty()) {
                markedWithText -= marks.back() ? 1 : 0;
                marks.pop_back();
            }
        } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
            if (!current || operands.empty()) {
                return std::nullopt;
            }
            Show show{font, {}, operandsStart, input->tell(), markedWithText > 0};
            const bool array = op == "TJ";
            // Tj, ' and " show their last operand; TJ shows the strings of its array.
            for (size_t i = array ? 0 : operands.size() - 1; i < operands.size(); ++i) {
                // In [<0003> -20 <0004>] TJ the brackets and the number are skipped and the codes
                // 3 and 4 remain.
                if (operands[i].getType() != Tokenizer::tt_string) {
                    continue;
                }
                const auto cids = cidsOf(operands[i].getValue());
                if (!cids) {
                    return std::nullopt;
                }
                show.cids.insert(show.cids.end(), cids->begin(), cids->end());
            }
            current->shows.push_back(std::move(show));
        }
        // Operands belong to one operator only; emptying the list also makes the next operand
        // record a new start.
        operands.clear();
    }
    if (current) {
        return std::nullopt;
    }
    return objects;
}

} // namespace reporting::pdftext
