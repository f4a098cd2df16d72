// The PDF text layer in one piece: reading the content streams' text objects and the fonts' text
// maps that Qt's writer made, matching them to what each page drew, and writing the maps back;
// see PdfTextLayer.h for why.
#include "PdfTextLayer.h"

#include "Exception.h"
#include "PagePainter.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QStringView>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace reporting {

namespace {

// Hears only the text items, exactly as a printer or PDF writer is handed them.
class RunListeningEngine : public QPaintEngine {
public:
    RunListeningEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { runs.append(item.text()); }

    QStringList runs;
};

// A device the size of the page at the recording's own resolution.
class RunListeningDevice : public QPaintDevice {
public:
    explicit RunListeningDevice(const QPicture &page)
        : m_size(page.boundingRect().size()), m_dpiX(page.logicalDpiX()), m_dpiY(page.logicalDpiY())
    {
    }
    ~RunListeningDevice() override = default;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList runs() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (10 * qMax(1, m_dpiX));
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * qMax(1, m_dpiY));
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    mutable RunListeningEngine m_engine;
};

// One text-showing operator: the font it drew in (the page's resource name), the glyphs (CIDs;
// the writer's fonts use two-byte Identity codes), where its operands start and where it ends.
// `marked` is set inside a span that already carries its own text, which the writer uses for the
// second pass of a synthesized bold face.
struct Show {
    std::string font;
    std::vector<unsigned> cids;
    qpdf_offset_t start = 0;
    qpdf_offset_t end = 0;
    bool marked = false;
};

// One BT ... ET of a content stream.
struct TextObject {
    qpdf_offset_t start = 0;
    qpdf_offset_t end = 0;
    std::vector<Show> shows;
};

// The two bytes at `at`, high byte first.
unsigned bigEndian16(const std::string &bytes, size_t at)
{
    return (unsigned(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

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

// The text objects of a page's content, or nothing when it shows text in a way we do not read.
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
        operands.clear();
    }
    if (current) {
        return std::nullopt;
    }
    return objects;
}

QString fromUtf16BigEndian(const std::string &bytes)
{
    QString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.append(QChar(char16_t(bigEndian16(bytes, i))));
    }
    return text;
}

std::string hexUtf16BigEndian(const QString &text)
{
    std::string hex;
    for (const QChar unit : text) {
        hex += QString::asprintf("%04X", unsigned(unit.unicode())).toStdString();
    }
    return hex;
}

using TextMap = std::map<unsigned, QString>;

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
            entry.clear();
            inArray = false;
            continue;
        }
        if (section == Section::None) {
            continue;
        }
        if (type == Tokenizer::tt_array_open) {
            inArray = true;
            continue;
        }
        if (type == Tokenizer::tt_array_close) {
            // <first> <last> [<text> <text> ...]: one text per code.
            const auto first = entry.size() >= 2 ? cidsOf(entry[0].getValue()) : std::nullopt;
            if (first && first->size() == 1) {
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
        if (!text.isEmpty()) {
            entries.emplace_back(code, text);
        }
    }
    // A bfchar section holds at most 100 entries.
    for (size_t first = 0; first < entries.size(); first += 100) {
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

// What one glyph of one font was drawn for, and how often.
using Drawn = std::map<QString, int>;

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

// A text object of a page matched with the run it drew.
struct Matched {
    size_t object;
    QString run;
    // The characters of each glyph of each show (in the object's order), when the glyphs and the
    // characters pair one for one.
    std::vector<std::vector<QString>> glyphTexts;
};

struct PageText {
    QPDFPageObjectHelper page;
    std::string content;
    std::vector<TextObject> objects;
    std::map<std::string, QPDFObjGen> fonts;
    std::vector<Matched> matched;
};

// The characters of `run`, one string per code point.
std::vector<QString> characters(const QString &run)
{
    std::vector<QString> result;
    for (const uint code : QStringView(run).toUcs4()) {
        result.push_back(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
    }
    return result;
}

// The writer's text map of a font, read once.
class WritersMaps {
public:
    explicit WritersMaps(QPDF &document) : m_document(document) {}

    const TextMap &of(QPDFObjGen font)
    {
        const auto found = m_maps.find(font);
        if (found != m_maps.end()) {
            return found->second;
        }
        TextMap &map = m_maps[font];
        QPDFObjectHandle stream = m_document.getObject(font).getKey("/ToUnicode");
        if (stream.isStream()) {
            const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
            map = readTextMap(std::string(reinterpret_cast<const char *>(data->getBuffer()), data->getSize()));
        }
        return map;
    }

private:
    QPDF &m_document;
    std::map<QPDFObjGen, TextMap> m_maps;
};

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

std::optional<PageText> matchPage(QPDFPageObjectHelper page, const QStringList &runs, WritersMaps &writers)
{
    PageText text{page, {}, {}, {}, {}};
    Pl_Buffer buffer("page content");
    page.pipeContents(&buffer);
    std::unique_ptr<Buffer> bytes(buffer.getBuffer());
    text.content.assign(reinterpret_cast<const char *>(bytes->getBuffer()), bytes->getSize());
    auto objects = readTextObjects(text.content);
    if (!objects || objects->size() != size_t(runs.size())) {
        return std::nullopt;
    }
    text.objects = std::move(*objects);
    QPDFObjectHandle fonts = page.getAttribute("/Resources", false);
    fonts = fonts.isDictionary() ? fonts.getKey("/Font") : QPDFObjectHandle::newNull();
    for (const TextObject &object : text.objects) {
        for (const Show &show : object.shows) {
            if (text.fonts.count(show.font) != 0) {
                continue;
            }
            QPDFObjectHandle font = fonts.isDictionary() ? fonts.getKey(show.font) : QPDFObjectHandle::newNull();
            if (!font.isIndirect() || !font.isDictionary()) {
                return std::nullopt;
            }
            text.fonts[show.font] = font.getObjGen();
        }
    }
    for (size_t i = 0; i < text.objects.size(); ++i) {
        const TextObject &object = text.objects[i];
        Matched matched{i, runs[qsizetype(i)], {}};
        const std::vector<QString> drawn = characters(matched.run);
        size_t glyphs = 0;
        for (const Show &show : object.shows) {
            glyphs += show.marked ? 0 : show.cids.size();
        }
        bool paired = glyphs == drawn.size() && !mayReorder(matched.run);
        if (paired) {
            auto next = drawn.begin();
            for (const Show &show : object.shows) {
                std::vector<QString> texts;
                if (!show.marked) {
                    const TextMap &named = writers.of(text.fonts.at(show.font));
                    for (const unsigned cid : show.cids) {
                        paired = paired && canBeNamed(cid, *next, named);
                        texts.push_back(*next++);
                    }
                }
                matched.glyphTexts.push_back(std::move(texts));
            }
        }
        if (!paired) {
            matched.glyphTexts.clear();
        }
        text.matched.push_back(std::move(matched));
    }
    return text;
}

std::string actualText(const QString &text)
{
    return "/Span<</ActualText<FEFF" + hexUtf16BigEndian(text) + ">>>BDC ";
}

QString mappedText(const Show &show, const TextMap &map)
{
    QString text;
    for (const unsigned cid : show.cids) {
        const auto found = map.find(cid);
        text += found == map.end() ? QString() : found->second;
    }
    return text;
}

} // namespace

QStringList textRuns(const QPicture &page)
{
    RunListeningDevice device(page);
    {
        QPainter painter(&device);
        paintPage(page, painter, QRectF(QPointF(0, 0), QSizeF(page.boundingRect().size())));
    }
    return device.runs();
}

QByteArray withDrawnText(const QByteArray &pdf, const QList<QStringList> &pageRuns)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("PDF", pdf.constData(), size_t(pdf.size()));

        std::vector<PageText> pages;
        WritersMaps writers(document);
        const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(document).getAllPages();
        for (size_t i = 0; i < all.size() && i < size_t(pageRuns.size()); ++i) {
            if (auto page = matchPage(all[i], pageRuns[qsizetype(i)], writers)) {
                pages.push_back(std::move(*page));
            }
        }

        // Every glyph of every font with what it was drawn for.
        std::map<QPDFObjGen, std::map<unsigned, Drawn>> drawn;
        for (const PageText &page : pages) {
            for (const Matched &matched : page.matched) {
                for (size_t s = 0; s < matched.glyphTexts.size(); ++s) {
                    const Show &show = page.objects[matched.object].shows[s];
                    for (size_t g = 0; g < matched.glyphTexts[s].size(); ++g) {
                        ++drawn[page.fonts.at(show.font)][show.cids[g]][matched.glyphTexts[s][g]];
                    }
                }
            }
        }

        bool changed = false;
        // The fonts' new text maps: the writer's, with each glyph drawn named by what it drew.
        std::map<QPDFObjGen, TextMap> maps;
        for (const auto &[fontId, glyphs] : drawn) {
            QPDFObjectHandle font = document.getObject(fontId);
            QPDFObjectHandle stream = font.getKey("/ToUnicode");
            const TextMap &before = writers.of(fontId);
            TextMap map = before;
            for (const auto &[cid, texts] : glyphs) {
                map[cid] = preferred(texts);
            }
            if (map != before) {
                if (stream.isStream()) {
                    const QPDFObjectHandle none = QPDFObjectHandle::newNull();
                    stream.replaceStreamData(textMapStream(map), none, none);
                } else {
                    font.replaceKey("/ToUnicode", document.newStream(textMapStream(map)));
                }
                changed = true;
            }
            maps[fontId] = std::move(map);
        }

        // A font no glyph of which could be paired keeps the writer's map.
        auto mapOf = [&](const std::string &fontName, const PageText &page) -> const TextMap & {
            const QPDFObjGen font = page.fonts.at(fontName);
            const auto found = maps.find(font);
            return found != maps.end() ? found->second : writers.of(font);
        };

        // Where the map cannot say what a glyph stood for here, the place carries its own text.
        bool marked = false;
        for (PageText &page : pages) {
            std::vector<std::pair<qpdf_offset_t, std::string>> inserts;
            for (const Matched &matched : page.matched) {
                const TextObject &object = page.objects[matched.object];
                if (!matched.glyphTexts.empty()) {
                    for (size_t s = 0; s < object.shows.size(); ++s) {
                        const Show &show = object.shows[s];
                        QString drawnText;
                        for (const QString &character : matched.glyphTexts[s]) {
                            drawnText += character;
                        }
                        if (!show.marked && mappedText(show, mapOf(show.font, page)) != drawnText) {
                            inserts.emplace_back(show.start, actualText(drawnText));
                            inserts.emplace_back(show.end, std::string(" EMC"));
                        }
                    }
                    continue;
                }
                // Glyphs and characters do not pair one for one (a ligature, a mark drawn into its
                // letter): judge the object as a whole.
                QString read;
                for (const Show &show : object.shows) {
                    if (!show.marked) {
                        read += mappedText(show, mapOf(show.font, page));
                    }
                }
                if (read != matched.run) {
                    inserts.emplace_back(object.start, actualText(matched.run));
                    inserts.emplace_back(object.end, std::string(" EMC"));
                }
            }
            if (inserts.empty()) {
                continue;
            }
            std::stable_sort(inserts.begin(), inserts.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            std::string content;
            content.reserve(page.content.size() + inserts.size() * 24);
            qpdf_offset_t at = 0;
            for (const auto &[offset, text] : inserts) {
                content.append(page.content, size_t(at), size_t(offset - at));
                content += text;
                at = offset;
            }
            content.append(page.content, size_t(at), std::string::npos);
            page.page.getObjectHandle().replaceKey("/Contents", document.newStream(content));
            marked = true;
        }

        if (!changed && !marked) {
            return pdf;
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        if (marked) {
            // Marked content with its own text came with PDF 1.5.
            writer.setMinimumPDFVersion("1.5");
        }
        writer.write();
        const std::unique_ptr<Buffer> written(writer.getBuffer());
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &error) {
        throw Exception(
            QCoreApplication::translate("PdfTextLayer", "its text could not be given the characters drawn (%1)")
                .arg(QString::fromUtf8(error.what())));
    }
}

} // namespace reporting
