// The PDF text layer: each page's text objects (PdfContentText) matched to the runs the page drew
// (PageListener), each glyph named by what it was drawn for (PdfGlyphText), the fonts' text maps
// (PdfTextMap) and the page contents written back through qpdf; see PdfTextLayer.h for why.
#include "PdfTextLayer.h"

#include "Exception.h"
#include "PdfContentText_p.h"
#include "PdfGlyphText_p.h"
#include "PdfTextMap_p.h"

#include <QCoreApplication>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reporting {

namespace {

using namespace pdftext;

// A text object of a page matched with the run it drew.
struct Matched {
    size_t object;
    QString run;
    // The characters of each glyph of each show (in the object's order), when the glyphs and the
    // characters pair one for one.
    std::vector<std::vector<QString>> glyphTexts;
};

// What is kept of a page between matching and rewriting. The offsets in `objects` count into
// `content`, so the two must stay together. `fonts` turns the page's own resource names into
// object ids, by which glyphs can be counted across pages.
struct PageText {
    QPDFPageObjectHelper page;
    std::string content;
    std::vector<TextObject> objects;
    std::map<std::string, QPDFObjGen> fonts;
    std::vector<Matched> matched;
};

// The writer's text map of a font, read once.
class WritersMaps {
public:
    explicit WritersMaps(QPDF &document) : m_document(document) {}

    // The reference stays valid while other fonts are added, because a std::map does not move its
    // entries. A font without a /ToUnicode stream gets an empty map, which is cached too.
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

// Pairs the n-th text object with the n-th run, and within it the n-th glyph with the n-th
// character where that holds. Returns nullopt when the content cannot be read, the counts differ
// or a font cannot be identified; the caller then leaves the page out of both the counting and the
// marking.
std::optional<PageText> matchPage(QPDFPageObjectHelper page, const QStringList &runs, WritersMaps &writers)
{
    PageText text{page, {}, {}, {}, {}};
    Pl_Buffer buffer("page content");
    // A page may have several content streams; they are joined here, and all offsets refer to the
    // joined bytes.
    page.pipeContents(&buffer);
    std::unique_ptr<Buffer> bytes(buffer.getBuffer());
    text.content.assign(reinterpret_cast<const char *>(bytes->getBuffer()), bytes->getSize());
    auto objects = readTextObjects(text.content);
    if (!objects || objects->size() != size_t(runs.size())) {
        return std::nullopt;
    }
    text.objects = std::move(*objects);
    // Resources may be inherited from a parent node of the page tree, which getAttribute() follows
    // and a plain getKey() would not.
    QPDFObjectHandle fonts = page.getAttribute("/Resources", false);
    fonts = fonts.isDictionary() ? fonts.getKey("/Font") : QPDFObjectHandle::newNull();
    for (const TextObject &object : text.objects) {
        for (const Show &show : object.shows) {
            if (text.fonts.count(show.font) != 0) {
                continue;
            }
            QPDFObjectHandle font = fonts.isDictionary() ? fonts.getKey(show.font) : QPDFObjectHandle::newNull();
            // Only an indirect object has an id of its own, and the font is found again by that id
            // when its map is written.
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
            // A marked show draws its glyphs over again, so counting it would give more glyphs
            // than the run has characters.
            glyphs += show.marked ? 0 : show.cids.size();
        }
        // "office" drawn with an ffi ligature has 6 characters but 4 glyphs, so it is not paired.
        bool paired = glyphs == drawn.size() && !mayReorder(matched.run);
        if (paired) {
            // Runs on through all shows of the object; the equal counts checked above keep it from
            // passing the end.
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
                // A marked show adds an empty list, which keeps the index here equal to the show's
                // index in the object.
                matched.glyphTexts.push_back(std::move(texts));
            }
        }
        // One implausible pair discards the whole object's pairing, since a shift at one glyph
        // puts the others in doubt. An empty list is the sign for judging the object as a whole
        // later.
        if (!paired) {
            matched.glyphTexts.clear();
        }
        text.matched.push_back(std::move(matched));
    }
    return text;
}

// Opens a span that the caller must close with EMC. FEFF marks the text as UTF-16, high byte
// first: "A" becomes /Span<</ActualText<FEFF0041>>>BDC, with a space after it to keep the operator
// apart from what follows.
std::string actualText(const QString &text)
{
    return "/Span<</ActualText<FEFF" + hexUtf16BigEndian(text) + ">>>BDC ";
}

// What a reader would get from the show through `map`. A code without an entry adds nothing, so
// the result comes out shorter than the drawn text and the comparison fails as it should.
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

// Works in passes over all pages, because fonts are shared: first match every page, then count
// what each glyph was drawn for, then settle each font's map, and only then mark the places the
// final maps get wrong. Marking earlier would compare against maps that can still change.
QByteArray withDrawnText(const QByteArray &pdf, const QList<QStringList> &pageRuns)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from these bytes without copying them, so `pdf` has to outlive `document`.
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
                        // A glyph drawn three times for 目 and once for ⽬ ends up with the counts 3
                        // and 1, from which preferred() picks its name.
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
            // Starts from the writer's map, so that glyphs which were never paired keep the names
            // they had.
            TextMap map = before;
            for (const auto &[cid, texts] : glyphs) {
                map[cid] = preferred(texts);
            }
            if (map != before) {
                if (stream.isStream()) {
                    // The new data is plain text; null values drop the old filter entries, which
                    // would otherwise have a reader try to decompress it.
                    const QPDFObjectHandle none = QPDFObjectHandle::newNull();
                    stream.replaceStreamData(textMapStream(map), none, none);
                } else {
                    font.replaceKey("/ToUnicode", document.newStream(textMapStream(map)));
                }
                changed = true;
            }
            // Stored even when unchanged, so that the marking below finds the map in force for the
            // font.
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
                        // If the font's map says 目 but this show drew ⽬, the show gets a span of
                        // its own. A marked show is already inside one.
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
                    // The span encloses everything from BT to ET, as there is no telling which
                    // glyph stands for which character.
                    inserts.emplace_back(object.start, actualText(matched.run));
                    inserts.emplace_back(object.end, std::string(" EMC"));
                }
            }
            if (inserts.empty()) {
                continue;
            }
            // Must be stable: when one show ends exactly where the next begins, EMC and the next
            // BDC have the same offset, and the EMC, added first, has to stay first.
            std::stable_sort(inserts.begin(), inserts.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            std::string content;
            content.reserve(page.content.size() + inserts.size() * 24);
            qpdf_offset_t at = 0;
            // With inserts at 40 and 52 this copies bytes 0 to 39, the first text, bytes 40 to 51
            // and the second text; the rest follows after the loop.
            for (const auto &[offset, text] : inserts) {
                content.append(page.content, size_t(at), size_t(offset - at));
                content += text;
                at = offset;
            }
            content.append(page.content, size_t(at), std::string::npos);
            // One stream takes the place of all the page had, since `content` is their joined
            // bytes.
            page.page.getObjectHandle().replaceKey("/Contents", document.newStream(content));
            marked = true;
        }

        if (!changed && !marked) {
            // With nothing to correct, the writer's file is returned byte for byte and not
            // rewritten by qpdf.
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
        // Copies the bytes, because `written` frees its buffer on return.
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &error) {
        throw Exception(
            QCoreApplication::translate("PdfTextLayer", "its text could not be given the characters drawn (%1)")
                .arg(QString::fromUtf8(error.what())));
    }
}

} // namespace reporting
