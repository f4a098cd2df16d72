#include "Page.h"

#include "CoverMap_p.h"

#include <QBuffer>
#include <QDataStream>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <memory>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include <utility>

namespace reporting {

namespace {

// What a page holds, one record per painter call, in the order they came.
enum class Kind : quint8 {
    Pen,
    Brush,
    BrushOrigin,
    Font,
    Background,
    Transform,
    ClipEnabled,
    ClipRegion,
    ClipPath,
    Hints,
    Composition,
    Opacity,
    Box,
    Polygon,
    Polyline,
    Path,
    Ellipse,
    Text,
    Pixmap,
    TiledPixmap,
    Image,
};

struct Op {
    Kind kind;
    // A fill rule, a clip operation, a background mode or a flag, as the kind needs.
    quint8 mode = 0;
    quint32 index = 0;
};

// A four-cornered polygon along the axes, its corners in the order the builder draws them
// (top left, top right, bottom right, bottom left): the background of every element.
struct BoxRecord {
    double left;
    double top;
    double right;
    double bottom;
};

// A text item: where its baseline starts, how far it advances, which text in which font.
struct TextRecord {
    QPointF baseline;
    float advance;
    quint32 text;
    quint32 font;
};

struct FontRecord {
    QFont font;
    // The font's whole-pixel ascent, which places the item's box above its baseline.
    int ascent = 0;
    // How far a glyph may reach past the item's advance and line: a line's height.
    double reach = 0;
};

// Where the marks of a page's texts in one font can be, from the baseline and the advance: the
// union of the glyph bounds of every character the page shows in that font.
struct InkBounds {
    double top = 0;
    double bottom = 0;
    // How far a glyph reaches left of the item's start (0 or less) and past its advance.
    double left = 0;
    double right = 0;
    // A character whose bounds are not known alone (outside the basic plane): nothing in this
    // font is ever counted as hidden.
    bool unknown = false;
    // How far a text may be drawn above or below its recorded baseline: a played text is laid
    // out again from the top of its line, and when the font lacks some of its characters the
    // line takes its height from the fonts Qt falls back to, which moves the baseline.
    double shift = 0;
};

struct ImageRecord {
    QRectF target;
    QRectF source;
    quint32 index;
    quint32 flags;
};

// The records a page holds one or more of per element (operations, boxes, text items), kept
// in blocks that never move: a page of a few hundred thousand elements grew a list by doubling
// and then copied it to its size when done, holding the old and the new block at once just as
// the build peaks, and capacity it never used besides. The first blocks are small, so a page of
// a few elements stays small; the later ones hold BlockEntries each, which is all a full page
// leaves unused.
template <class T>
class RecordList {
public:
    static constexpr qsizetype FirstEntries = 64;
    static constexpr qsizetype BlockEntries = 4096;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Entries the blocks made so far can hold.
    qsizetype capacity() const { return m_capacity; }

    const T &operator[](qsizetype i) const
    {
        const auto [block, offset] = place(i);
        return m_blocks[size_t(block)][offset];
    }

    void append(const T &value)
    {
        if (m_size == m_capacity) {
            const qsizetype entries = blockEntries(qsizetype(m_blocks.size()));
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(size_t(entries)));
            m_capacity += entries;
            m_next = m_blocks.back().get();
        }
        *m_next++ = value;
        ++m_size;
    }

    // Once the last entry is in: the last block keeps only what it holds (a page of a few
    // elements would otherwise keep up to half of its records' room unused). Nothing may be
    // appended afterwards.
    void squeeze()
    {
        if (m_blocks.empty() || m_capacity == m_size) {
            return;
        }
        const qsizetype kept = blockEntries(qsizetype(m_blocks.size()) - 1) - (m_capacity - m_size);
        auto last = std::make_unique_for_overwrite<T[]>(size_t(kept));
        std::copy_n(m_blocks.back().get(), kept, last.get());
        m_blocks.back() = std::move(last);
        m_capacity = m_size;
        m_next = nullptr;
    }

    class const_iterator {
    public:
        const_iterator(const RecordList *list, qsizetype at) : m_list(list), m_at(at) {}
        const T &operator*() const { return (*m_list)[m_at]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        const RecordList *m_list;
        qsizetype m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    // Blocks 0 and 1 hold FirstEntries each and every following one twice its predecessor,
    // so block k (k >= 1) starts at entry FirstEntries * 2^(k-1), until the blocks hold
    // BlockEntries: from entry BlockEntries on, they all do.
    static constexpr int FirstBits = std::countr_zero(quint64(FirstEntries));
    static constexpr int BlockBits = std::countr_zero(quint64(BlockEntries));
    static constexpr qsizetype DoublingBlocks = BlockBits - FirstBits + 1;
    static constexpr qsizetype DoublingEntries = BlockEntries;

    static qsizetype blockEntries(qsizetype block)
    {
        if (block == 0) {
            return FirstEntries;
        }
        return block < DoublingBlocks ? FirstEntries << (block - 1) : BlockEntries;
    }

    static std::pair<qsizetype, qsizetype> place(qsizetype i)
    {
        if (i < FirstEntries) {
            return {0, i};
        }
        if (i < DoublingEntries) {
            const int bits = std::bit_width(quint64(i));
            const qsizetype block = bits - FirstBits;
            return {block, i - (qsizetype(1) << (bits - 1))};
        }
        const qsizetype beyond = i - DoublingEntries;
        return {DoublingBlocks + (beyond >> BlockBits), beyond & (BlockEntries - 1)};
    }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    // Where the next entry goes in the last block.
    T *m_next = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// A value as it comes back from the stream a vector recording keeps it in, so that the painter
// is handed exactly what a played recording hands it.
template <class T>
T throughStream(const T &value)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
    }
    QDataStream in(bytes);
    T read;
    in >> read;
    return read;
}

Qt::FillRule fillRule(quint8 mode)
{
    return mode ? Qt::WindingFill : Qt::OddEvenFill;
}

// The glyphs a text's layout places, one run per font the layout chose, its glyphs' places
// from the layout's top left corner. Made once per text and font for the screen.
struct ShapedRun {
    quint32 first;
    quint32 count;
    quint32 font;
};

struct Shaped {
    quint32 firstRun = 0;
    quint32 runs = 0;
    // False for a text drawText treats specially (tabs, line breaks), which it then draws.
    bool plain = true;
};

// Beyond this many glyphs kept, the screen's shaped texts are let go and made again as drawn:
// a zoom step at fit page draws a few hundred thousand glyphs of the page's texts.
constexpr qsizetype MaximumShapedGlyphs = 1 << 20;

// The raster keeps a glyph as a small image while its font's pixel size on the device is at
// most 64; a hair below that, so that rounding cannot put a text on the other side.
constexpr double MaximumGlyphImagePixels = 63.5;

// The texts of one page as the screen draws them, shaped by Qt's layout as drawText would
// shape them, kept for the resolution they were made at.
struct ShapedTexts {
    int dpiX = 0;
    int dpiY = 0;
    QHash<quint64, Shaped> byText;
    std::vector<ShapedRun> runs;
    std::vector<quint32> glyphs;
    std::vector<QPointF> places;
    QList<QRawFont> fonts;
    // Where each glyph's outline lies from its origin, by its run's font and its index.
    QHash<quint64, QRectF> bounds;
    // The same for a glyph too large for the raster to keep as an image, which it fills as its
    // outline: where that outline's points lie too. The font's box for a glyph comes from its
    // hinted metrics, and the outline filled can pass it by a fraction of a text pixel, several
    // device pixels at such a zoom; both, for a text on the edge between the two ways.
    QHash<quint64, QRectF> outlines;

    void clear()
    {
        byText.clear();
        runs.clear();
        glyphs.clear();
        places.clear();
        fonts.clear();
        bounds.clear();
        outlines.clear();
    }

    QRectF glyphBounds(quint32 font, quint32 glyph)
    {
        const quint64 key = (quint64(font) << 32) | glyph;
        if (const auto known = bounds.constFind(key); known != bounds.cend()) {
            return *known;
        }
        return *bounds.insert(key, fonts[font].boundingRect(glyph));
    }

    QRectF outlineBounds(quint32 font, quint32 glyph)
    {
        const quint64 key = (quint64(font) << 32) | glyph;
        if (const auto known = outlines.constFind(key); known != outlines.cend()) {
            return *known;
        }
        const QRectF outline = fonts[font].pathForGlyph(glyph).controlPointRect();
        return *outlines.insert(key, outline.united(glyphBounds(font, glyph)));
    }
};

// What a drawing of part of a page leaves out: the records that cannot change a pixel there,
// and, of the texts drawn from their glyphs, those glyphs that cannot (by their place among
// the text's glyphs) when some of a text's glyphs can and others cannot.
//
// A glyph that shows only in a few small parts of its pixels (a sliver between later boxes, as
// when elements are piled a report pixel apart) is drawn once per part, clipped to it: the
// raster blends a glyph's image pixel by pixel, so a clip rectangle on whole device pixels
// leaves the pixels inside it exactly as the whole glyph leaves them, and the pixels outside
// are the ones later boxes fill. Such a glyph is not among a text's glyphs shown but among its
// parts, and a text with any part is in `glyphsShown` (with the glyphs drawn whole, maybe none).
struct GlyphPart {
    quint32 ordinal;
    // Device pixels.
    QRect pixels;
};

struct Culling {
    std::vector<bool> hidden;
    // The texts some of whose glyphs are left out, in the order they were found (last drawn
    // first), each with its glyphs shown: `count` places among the text's glyphs, from `first`
    // in `ordinals`, and `partCount` glyph parts from `firstPart` in `parts`. Kept flat, so
    // that a drawing reuses the room of the last one.
    struct SomeGlyphs {
        quint32 op;
        quint32 first;
        quint32 count;
        quint32 firstPart;
        quint32 partCount;
    };
    std::vector<SomeGlyphs> glyphsShown;
    std::vector<quint32> ordinals;
    std::vector<GlyphPart> parts;
};

// Where a page's boxes without an outline and its texts lie on paper, so that a drawing of a
// part of the page looks only at those that can reach it. Each is kept once, as its operation's
// number, in the square of a grid its top left corner falls in, or in a list looked at by
// every drawing when it is larger than a square. Made once per page, the first time a part of
// it is drawn: about four bytes per box or text.
struct RecordIndex {
    // False when the page does something the search for hidden records does not follow (a
    // transform of its own, a clip, a composition or opacity): nothing is ever left out.
    bool cullable = false;
    double cell = 1;
    QPointF origin;
    int columns = 0;
    int rows = 0;
    // Where each square's entries start in `entries`, and one past the last square's end.
    std::vector<quint32> starts;
    // The operation's number shifted left by one; the low bit is set for a box filled with an
    // opaque brush. In drawing order within a square.
    std::vector<quint32> entries;
    // Records larger than a square, or with no finite place.
    std::vector<quint32> large;
    // Boxes with an outline and texts whose ink is not known: drawn wherever they are.
    std::vector<quint32> always;
};

} // namespace

// The room one drawing of a part of a page works in, kept between drawings by PlayBuffers.
struct PlayRoom {
    Culling culling;
    // The exposed device pixels filled whole by a box drawn later than the record looked at.
    CoverMap cover;
    std::vector<quint32> shown;
    // The parts of a text's glyphs drawn in parts, and the rectangles they are found as.
    std::vector<GlyphPart> textParts;
    std::vector<QRect> openRects;
    // One bit per operation: found in the index for the exposed part, and a box filled opaquely.
    std::vector<quint64> marked;
    std::vector<quint64> opaque;
    // The glyphs of a text drawn in part.
    std::vector<quint32> someGlyphs;
    std::vector<QPointF> somePlaces;
    // Shown boxes in a row that the raster fills in one call.
    std::vector<QRectF> boxRun;
};

PlayBuffers::PlayBuffers() = default;

PlayBuffers::~PlayBuffers() = default;

void PlayBuffers::release()
{
    m_room.reset();
}

struct PageRecords {
    QRect paper;
    int dpiX = 96;
    int dpiY = 96;
    RecordList<Op> ops;
    RecordList<BoxRecord> boxes;
    RecordList<TextRecord> texts;
    QList<QString> strings;
    QList<FontRecord> fonts;
    QList<QPen> pens;
    QList<QBrush> brushes;
    QList<QColor> colors;
    QList<QTransform> transforms;
    QList<QPolygonF> polygons;
    QList<QPainterPath> paths;
    QList<QRegion> regions;
    QList<QPointF> points;
    QList<QRectF> rects;
    QList<double> numbers;
    QList<QPixmap> pixmaps;
    QList<QImage> images;
    QList<ImageRecord> placed;
    // For each font, once a drawing first looks for hidden texts; never changed afterwards.
    mutable std::vector<InkBounds> ink;
    mutable bool inkKnown = false;
    // Made as the screen first draws each text; never read by other devices.
    mutable ShapedTexts shaped;
    // Made as a part of the page is first drawn; never changed afterwards.
    mutable std::unique_ptr<RecordIndex> index;

    const std::vector<InkBounds> &inkBounds() const;
    const RecordIndex &recordIndex() const;
    // Where a box or text record (`op` of kind Box or Text) lies on paper; for a text, where its
    // ink can be. False for a text in a font whose ink is not known.
    bool paperBounds(const Op &op, QRectF &bounds) const;
    // The runs of `text` in the painter's current font, shaped on first use.
    const Shaped &shapedText(const QPainter &painter, const TextRecord &text) const;
};

const Shaped &PageRecords::shapedText(const QPainter &painter, const TextRecord &text) const
{
    const QPaintDevice *device = painter.device();
    if (shaped.dpiX != device->logicalDpiX() || shaped.dpiY != device->logicalDpiY()
        || qsizetype(shaped.glyphs.size()) > MaximumShapedGlyphs) {
        shaped.clear();
        shaped.dpiX = device->logicalDpiX();
        shaped.dpiY = device->logicalDpiY();
    }
    const quint64 key = (quint64(text.text) << 32) | text.font;
    if (const auto known = shaped.byText.constFind(key); known != shaped.byText.cend()) {
        return *known;
    }
    Shaped special;
    special.plain = false;
    const QString &string = strings[text.text];
    for (const QChar c : string) {
        // drawText turns these into spaces or lines of their own before laying the text out.
        if (c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            return *shaped.byText.insert(key, special);
        }
    }
    // As drawText lays out one line at the top left of its box: left to right, left aligned,
    // a line as wide as it gets at the layout's origin.
    QTextLayout layout(string, painter.font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) {
        return *shaped.byText.insert(key, special);
    }
    const QList<QGlyphRun> glyphRuns = layout.glyphRuns();
    for (const QGlyphRun &run : glyphRuns) {
        if (run.flags() != QGlyphRun::GlyphRunFlags() || run.glyphIndexes().size() != run.positions().size()) {
            // Decorated, right to left or split: not what a plain line makes here.
            return *shaped.byText.insert(key, special);
        }
    }
    Shaped made;
    made.firstRun = quint32(shaped.runs.size());
    for (const QGlyphRun &run : glyphRuns) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        const QRawFont font = run.rawFont();
        qsizetype fontIndex = shaped.fonts.indexOf(font);
        if (fontIndex < 0) {
            shaped.fonts.append(font);
            fontIndex = shaped.fonts.size() - 1;
        }
        shaped.runs.push_back(ShapedRun{quint32(shaped.glyphs.size()), quint32(indexes.size()), quint32(fontIndex)});
        shaped.glyphs.insert(shaped.glyphs.end(), indexes.cbegin(), indexes.cend());
        shaped.places.insert(shaped.places.end(), places.cbegin(), places.cend());
    }
    made.runs = quint32(shaped.runs.size()) - made.firstRun;
    return *shaped.byText.insert(key, made);
}

const std::vector<InkBounds> &PageRecords::inkBounds() const
{
    if (inkKnown) {
        return ink;
    }
    ink.assign(size_t(fonts.size()), InkBounds());
    std::vector<QHash<char16_t, bool>> seen(size_t(fonts.size()));
    std::vector<std::unique_ptr<QFontMetricsF>> metrics(size_t(fonts.size()));
    std::vector<std::unique_ptr<QRawFont>> primary(size_t(fonts.size()));
    for (const TextRecord &text : texts) {
        InkBounds &bounds = ink[text.font];
        if (bounds.unknown) {
            continue;
        }
        QHash<char16_t, bool> &done = seen[text.font];
        std::unique_ptr<QFontMetricsF> &measure = metrics[text.font];
        for (const QChar c : strings[text.text]) {
            if (c.isSurrogate()) {
                bounds.unknown = true;
                break;
            }
            if (done.contains(c.unicode())) {
                continue;
            }
            done.insert(c.unicode(), true);
            if (!measure) {
                measure = std::make_unique<QFontMetricsF>(fonts[text.font].font);
                primary[text.font] = std::make_unique<QRawFont>(QRawFont::fromFont(fonts[text.font].font));
            }
            if (!primary[text.font]->supportsCharacter(c)) {
                bounds.shift = std::max(bounds.shift, fonts[text.font].reach);
            }
            const QRectF glyph = measure->boundingRect(c);
            bounds.top = std::min(bounds.top, glyph.top());
            bounds.bottom = std::max(bounds.bottom, glyph.bottom());
            bounds.left = std::min(bounds.left, glyph.left());
            bounds.right = std::max(bounds.right, glyph.right() - measure->horizontalAdvance(c));
        }
    }
    inkKnown = true;
    return ink;
}

bool PageRecords::paperBounds(const Op &op, QRectF &bounds) const
{
    if (op.kind == Kind::Box) {
        const BoxRecord &box = boxes[op.index];
        bounds = QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)).normalized();
        return true;
    }
    const TextRecord &text = texts[op.index];
    const InkBounds &ink = inkBounds()[text.font];
    if (ink.unknown) {
        return false;
    }
    bounds = QRectF(QPointF(text.baseline.x() + ink.left, text.baseline.y() + ink.top - ink.shift),
                    QPointF(text.baseline.x() + std::max(0.0, double(text.advance)) + ink.right,
                            text.baseline.y() + ink.bottom + ink.shift));
    return true;
}

const RecordIndex &PageRecords::recordIndex() const
{
    if (index) {
        return *index;
    }
    index = std::make_unique<RecordIndex>();
    RecordIndex &made = *index;
    // Calls `visit(op number, op, opaque)` for each box without an outline and each text, and
    // `always(op number)` for each box with one; false when the page does something the search
    // for hidden records does not follow.
    const auto walk = [this](const auto &visit, const auto &always) {
        bool noPen = false;
        bool opaqueBrush = false;
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const Op &op = ops[i];
            switch (op.kind) {
            case Kind::Pen:
                noPen = pens[op.index].style() == Qt::NoPen;
                break;
            case Kind::Brush: {
                const QBrush &brush = brushes[op.index];
                opaqueBrush = brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
                break;
            }
            case Kind::Transform:
                if (!transforms[op.index].isIdentity()) {
                    return false;
                }
                break;
            case Kind::ClipEnabled:
                if (op.mode != 0) {
                    return false;
                }
                break;
            case Kind::ClipRegion:
            case Kind::ClipPath:
                return false;
            case Kind::Composition:
                if (op.index != quint32(QPainter::CompositionMode_SourceOver)) {
                    return false;
                }
                break;
            case Kind::Opacity:
                if (numbers[op.index] != 1.0) {
                    return false;
                }
                break;
            case Kind::Box:
                // A pen reaches past the box by its width: an outlined box is always drawn.
                if (noPen) {
                    visit(quint32(i), op, opaqueBrush);
                } else {
                    always(quint32(i));
                }
                break;
            case Kind::Text:
                visit(quint32(i), op, false);
                break;
            default:
                // Anything else is drawn wherever it is: a page holds few of them.
                break;
            }
        }
        return true;
    };
    // An operation's number and its flag share 32 bits.
    if (ops.size() >= (qsizetype(1) << 31) || paper.isEmpty()) {
        return made;
    }
    // The squares are about as large as most records, so that a record is found from the
    // squares the exposed part touches and those just above and left of them.
    std::vector<float> extents;
    const auto none = [](quint32) {};
    made.cullable = walk(
        [&](quint32, const Op &op, bool) {
            QRectF bounds;
            if (paperBounds(op, bounds)) {
                extents.push_back(float(std::max(bounds.width(), bounds.height())));
            }
        },
        none);
    if (!made.cullable) {
        return made;
    }
    const double side = std::max(paper.width(), paper.height());
    double cell = side / 4;
    if (!extents.empty()) {
        const auto most = extents.begin() + qsizetype(extents.size()) * 9 / 10;
        std::nth_element(extents.begin(), most, extents.end());
        if (std::isfinite(*most)) {
            cell = std::clamp(double(*most), side / 256, side / 4);
        }
    }
    extents = {};
    made.cell = std::max(cell, 1.0);
    made.origin = paper.topLeft();
    made.columns = std::max(1, int(std::ceil(paper.width() / made.cell)));
    made.rows = std::max(1, int(std::ceil(paper.height() / made.cell)));
    // The square a record lies in, or -1 for the large ones.
    const auto square = [&made](const QRectF &bounds) -> qsizetype {
        if (!(bounds.width() <= made.cell && bounds.height() <= made.cell) || !std::isfinite(bounds.left())
            || !std::isfinite(bounds.top())) {
            return -1;
        }
        const double column = std::clamp(std::floor((bounds.left() - made.origin.x()) / made.cell), 0.0,
                                         double(made.columns - 1));
        const double row =
            std::clamp(std::floor((bounds.top() - made.origin.y()) / made.cell), 0.0, double(made.rows - 1));
        return qsizetype(row) * made.columns + qsizetype(column);
    };
    made.starts.assign(size_t(made.columns) * size_t(made.rows) + 1, 0);
    walk(
        [&](quint32 i, const Op &op, bool opaque) {
            QRectF bounds;
            if (!paperBounds(op, bounds)) {
                made.always.push_back(i);
            } else if (const qsizetype at = square(bounds); at < 0) {
                made.large.push_back((i << 1) | (opaque ? 1 : 0));
            } else {
                ++made.starts[size_t(at) + 1];
            }
        },
        [&made](quint32 i) { made.always.push_back(i); });
    for (size_t k = 1; k < made.starts.size(); ++k) {
        made.starts[k] += made.starts[k - 1];
    }
    made.entries.resize(made.starts.back());
    std::vector<quint32> next(made.starts.cbegin(), made.starts.cend() - 1);
    walk(
        [&](quint32 i, const Op &op, bool opaque) {
            QRectF bounds;
            if (paperBounds(op, bounds)) {
                if (const qsizetype at = square(bounds); at >= 0) {
                    made.entries[next[size_t(at)]++] = (i << 1) | (opaque ? 1 : 0);
                }
            }
        },
        none);
    made.large.shrink_to_fit();
    made.always.shrink_to_fit();
    return made;
}

// Hears a painter's calls as a vector recording's engine hears them and keeps each as a record.
class PageRecordingEngine : public QPaintEngine {
public:
    PageRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    void start(const QRect &paper, int dpiX, int dpiY)
    {
        m_records = std::make_shared<PageRecords>();
        m_records->paper = paper;
        m_records->dpiX = dpiX;
        m_records->dpiY = dpiY;
        m_stringIndex.clear();
        m_fontOriginals.clear();
        m_penOriginals.clear();
        m_brushOriginals.clear();
    }

    std::shared_ptr<PageRecords> take()
    {
        if (m_records) {
            // A page keeps only what it holds: the records' last blocks and the strings, which
            // grew by doubling.
            m_records->ops.squeeze();
            m_records->boxes.squeeze();
            m_records->texts.squeeze();
            m_records->strings.squeeze();
        }
        m_stringIndex = {};
        m_fontOriginals = {};
        m_penOriginals = {};
        m_brushOriginals = {};
        return std::exchange(m_records, nullptr);
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // In the order a recording keeps them.
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen) {
            add(Kind::Pen, 0, pooled(m_records->pens, m_penOriginals, state.pen()));
        }
        if (flags & DirtyBrush) {
            add(Kind::Brush, 0, pooled(m_records->brushes, m_brushOriginals, state.brush()));
        }
        if (flags & DirtyBrushOrigin) {
            add(Kind::BrushOrigin, 0, append(m_records->points, state.brushOrigin()));
        }
        if (flags & DirtyFont) {
            add(Kind::Font, 0, font(state.font()));
        }
        if (flags & DirtyBackground) {
            add(Kind::Background, quint8(state.backgroundMode()),
                append(m_records->colors, throughStream(state.backgroundBrush().color())));
        }
        if (flags & DirtyTransform) {
            add(Kind::Transform, 0, append(m_records->transforms, state.transform()));
        }
        if (flags & DirtyClipEnabled) {
            add(Kind::ClipEnabled, state.isClipEnabled() ? 1 : 0, 0);
        }
        if (flags & DirtyClipRegion) {
            add(Kind::ClipRegion, quint8(state.clipOperation()), append(m_records->regions, state.clipRegion()));
        }
        if (flags & DirtyClipPath) {
            add(Kind::ClipPath, quint8(state.clipOperation()), append(m_records->paths, state.clipPath()));
        }
        if (flags & DirtyHints) {
            add(Kind::Hints, 0, quint32(state.renderHints()));
        }
        if (flags & DirtyCompositionMode) {
            add(Kind::Composition, 0, quint32(state.compositionMode()));
        }
        if (flags & DirtyOpacity) {
            add(Kind::Opacity, 0, append(m_records->numbers, double(state.opacity())));
        }
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode) {
            add(Kind::Polyline, 0, append(m_records->polygons, QPolygonF(QList<QPointF>(points, points + count))));
            return;
        }
        const quint8 rule = mode == OddEvenMode ? 0 : 1;
        if (count == 4 && points[0].y() == points[1].y() && points[1].x() == points[2].x()
            && points[2].y() == points[3].y() && points[3].x() == points[0].x()) {
            add(Kind::Box, rule,
                append(m_records->boxes, BoxRecord{points[0].x(), points[0].y(), points[2].x(), points[2].y()}));
            return;
        }
        add(Kind::Polygon, rule, append(m_records->polygons, QPolygonF(QList<QPointF>(points, points + count))));
    }

    void drawPath(const QPainterPath &path) override { add(Kind::Path, 0, append(m_records->paths, path)); }

    void drawEllipse(const QRectF &rect) override { add(Kind::Ellipse, 0, append(m_records->rects, rect)); }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source) override
    {
        add(Kind::Pixmap, 0, append(m_records->placed, ImageRecord{target, source, append(m_records->pixmaps, pixmap), 0}));
    }

    void drawTiledPixmap(const QRectF &target, const QPixmap &pixmap, const QPointF &offset) override
    {
        add(Kind::TiledPixmap, 0,
            append(m_records->placed,
                   ImageRecord{target, QRectF(offset, QSizeF()), append(m_records->pixmaps, pixmap), 0}));
    }

    void drawImage(const QRectF &target, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        add(Kind::Image, 0,
            append(m_records->placed, ImageRecord{target, source, append(m_records->images, image), quint32(flags)}));
    }

    // The next points the painter hands are `line`'s items instead, at their places from the
    // line's start, which `start` gives for the point (where drawText would start it).
    void replaceNextPoint(const PageLine *line, double (*start)(double)) { m_line = line; m_start = start; }
    bool replacing() const { return m_line != nullptr; }

    void drawPoints(const QPointF *points, int count) override
    {
        if (const PageLine *line = std::exchange(m_line, nullptr)) {
            const QPointF from(m_start(points[0].x()), points[0].y());
            for (const PageLine::Item &laid : line->m_items) {
                addText(from + laid.offset, float(laid.width), laid.text, laid.font);
            }
            return;
        }
        QPaintEngine::drawPoints(points, count);
    }

    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        addText(point, float(item.width()), item.text(), item.font());
    }

private:
    void addText(const QPointF &point, float width, const QString &text, QFont itemFont)
    {
        itemFont.setUnderline(false);
        itemFont.setStrikeOut(false);
        itemFont.setOverline(false);
        quint32 textIndex;
        const auto known = m_stringIndex.constFind(text);
        if (known != m_stringIndex.cend()) {
            textIndex = *known;
        } else {
            textIndex = append(m_records->strings, text);
            m_stringIndex.insert(text, textIndex);
        }
        add(Kind::Text, 0, append(m_records->texts, TextRecord{point, width, textIndex, font(itemFont)}));
    }

    template <class List, class T>
    static quint32 append(List &list, const T &value)
    {
        list.append(value);
        return quint32(list.size() - 1);
    }

    void add(Kind kind, quint8 mode, quint32 index) { m_records->ops.append(Op{kind, mode, index}); }

    // The index of `value` among the pens or brushes kept so far (each as it comes back from a
    // recording's stream), added when new. A page uses a handful; the last few are looked at.
    template <class T>
    static quint32 pooled(QList<T> &pool, QList<T> &originals, const T &value)
    {
        const qsizetype from = std::max<qsizetype>(0, originals.size() - 16);
        for (qsizetype i = originals.size() - 1; i >= from; --i) {
            if (originals[i] == value) {
                return quint32(i);
            }
        }
        originals.append(value);
        return append(pool, throughStream(value));
    }

    quint32 font(const QFont &value)
    {
        if (m_lastFont >= 0 && m_lastFont < m_fontOriginals.size() && m_fontOriginals[m_lastFont] == value) {
            return quint32(m_lastFont);
        }
        for (qsizetype i = 0; i < m_fontOriginals.size(); ++i) {
            if (m_fontOriginals[i] == value) {
                m_lastFont = i;
                return quint32(i);
            }
        }
        m_fontOriginals.append(value);
        FontRecord record;
        record.font = throughStream(value);
        record.ascent = QFontMetrics(record.font).ascent();
        record.reach = QFontMetricsF(record.font).height();
        m_lastFont = m_fontOriginals.size() - 1;
        return append(m_records->fonts, record);
    }

    std::shared_ptr<PageRecords> m_records;
    const PageLine *m_line = nullptr;
    double (*m_start)(double) = nullptr;
    QHash<QString, quint32> m_stringIndex;
    QList<QFont> m_fontOriginals;
    qsizetype m_lastFont = -1;
    QList<QPen> m_penOriginals;
    QList<QBrush> m_brushOriginals;
};

// Hears what drawText hands a page for one line of text, keeping its text items and noting
// anything else it draws.
class LineEngine : public QPaintEngine {
public:
    LineEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &) override {}

    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        line->m_items.append(PageLine::Item{point, item.width(), item.text(), item.font()});
    }
    void drawRects(const QRectF *, int) override { line->m_replayable = false; }
    void drawLines(const QLineF *, int) override { line->m_replayable = false; }
    void drawEllipse(const QRectF &) override { line->m_replayable = false; }
    void drawPath(const QPainterPath &) override { line->m_replayable = false; }
    void drawPoints(const QPointF *, int) override { line->m_replayable = false; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { line->m_replayable = false; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { line->m_replayable = false; }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { line->m_replayable = false; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        line->m_replayable = false;
    }

    PageLine *line = nullptr;
};

// A device like the recorder it belongs to, on which a painter lays lines out as it would on
// the recorder; the painter stays active on it while the recorder lives.
class LineProbe : public QPaintDevice {
public:
    explicit LineProbe(const PageRecorder &recorder) : m_recorder(recorder)
    {
        m_painter.begin(this);
        m_painter.setPen(Qt::black);
        m_start = findStart();
    }

    // How drawText turns the x of the point it is given into where it starts the line, or null
    // when it is none of the ways known: as it is, or cut or rounded to Qt's fixed point (1/64).
    using Start = double (*)(double);
    Start start() const { return m_start; }
    ~LineProbe() override { m_painter.end(); }

    QPaintEngine *paintEngine() const override { return &m_engine; }

    PageLine layOut(const QFont &font, const QString &text)
    {
        PageLine line;
        line.m_text = text;
        line.m_replayable = true;
        m_engine.line = &line;
        m_painter.setFont(font);
        line.m_font = m_painter.font();
        line.m_direction = m_painter.layoutDirection();
        m_painter.drawText(QPointF(0, 0), text);
        m_engine.line = nullptr;
        for (const PageLine::Item &item : std::as_const(line.m_items)) {
            line.m_advance = std::max(line.m_advance, item.offset.x() + item.width);
        }
        if (line.m_items.isEmpty()) {
            line.m_replayable = false;
        }
        return line;
    }

protected:
    int metric(PaintDeviceMetric metric) const override { return m_recorder.metric(metric); }

private:
    Start findStart()
    {
        const Start ways[] = {
            [](double x) { return x; },
            [](double x) { return double(int(x * 64)) / 64; },
            [](double x) { return double(qRound(x * 64)) / 64; },
        };
        const double probes[] = {0.3, 0.99, 1000.37, 12345.678, 2.0 / 3.0};
        QList<QPointF> seen;
        for (const double x : probes) {
            PageLine line;
            m_engine.line = &line;
            m_painter.drawText(QPointF(x, 0.3), QStringLiteral("."));
            m_engine.line = nullptr;
            if (line.m_items.size() != 1 || line.m_items[0].offset.y() != 0.3) {
                return nullptr;
            }
            seen.append(line.m_items[0].offset);
        }
        for (const Start way : ways) {
            bool all = true;
            for (qsizetype i = 0; i < seen.size(); ++i) {
                all = all && way(probes[i]) == seen[i].x();
            }
            if (all) {
                return way;
            }
        }
        return nullptr;
    }

private:
    const PageRecorder &m_recorder;
    mutable LineEngine m_engine;
    QPainter m_painter;
    Start m_start = nullptr;
};

Page::Page() = default;

Page::Page(std::shared_ptr<const PageRecords> records) : m_records(std::move(records)) {}

QRect Page::boundingRect() const
{
    return m_records ? m_records->paper : QRect();
}

int Page::logicalDpiX() const
{
    return m_records ? m_records->dpiX : QPicture().logicalDpiX();
}

int Page::logicalDpiY() const
{
    return m_records ? m_records->dpiY : QPicture().logicalDpiY();
}

qsizetype Page::textCount() const
{
    return m_records ? m_records->texts.size() : 0;
}

qsizetype Page::byteSize() const
{
    if (!m_records) {
        return 0;
    }
    const PageRecords &r = *m_records;
    qsizetype bytes = qsizetype(sizeof(PageRecords));
    bytes += r.ops.capacity() * qsizetype(sizeof(Op)) + r.boxes.capacity() * qsizetype(sizeof(BoxRecord))
             + r.texts.capacity() * qsizetype(sizeof(TextRecord)) + r.fonts.capacity() * qsizetype(sizeof(FontRecord))
             + r.strings.capacity() * qsizetype(sizeof(QString));
    for (const QString &text : r.strings) {
        bytes += 16 + text.capacity() * 2;
    }
    return bytes;
}

namespace {

// Beyond this many device pixels in the exposed part, drawing does not look for what later
// boxes hide: the map of covered pixels would cost more than it saves.
constexpr qint64 MaximumCoverPixels = 4096LL * 4096LL;

// The device pixels a shape whose marks lie within `device` can change: its bounds rounded out,
// widened by `marginX` and `marginY` pixels. A filled shape's antialiased edge stays in the
// pixels its outline passes through; a glyph's marks can move by up to half a pixel where the font
// is hinted, which snaps outlines to the pixel grid down the line (across it, Qt places glyphs
// where the layout puts them).
QRect touchedPixels(const QRectF &device, double marginX, double marginY)
{
    constexpr double Room = 1.0 / 16;
    return QRect(QPoint(int(std::floor(device.left() - marginX - Room)), int(std::floor(device.top() - marginY - Room))),
                 QPoint(int(std::ceil(device.right() + marginX + Room)) - 1,
                        int(std::ceil(device.bottom() + marginY + Room)) - 1));
}

// The device pixels an opaque box fills whole, so that they show its colour whatever was drawn
// there before: those wholly inside it, with a little room for the rasterizer's rounding.
QRect filledPixels(const QRectF &device)
{
    constexpr double Room = 1.0 / 16;
    const int left = int(std::ceil(device.left() + Room));
    const int top = int(std::ceil(device.top() + Room));
    const int right = int(std::floor(device.right() - Room)) - 1;
    const int bottom = int(std::floor(device.bottom() - Room)) - 1;
    return right < left || bottom < top ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Which drawing records cannot change a pixel inside `exposed` (paper units) when the page is
// drawn through `world`: those outside it, and those whose every pixel a later opaque box fills
// whole (a pixel shows what the last box filling it whole left there and what came after, so
// what came before cannot show). Empty when the page does something this does not follow (a
// transform of its own, a clip, a composition or opacity), or the exposed part is too large.
//
// A text drawn from its glyphs (`shapedFor` gives them; null for one drawn otherwise) is looked
// at glyph by glyph too: the glyphs whose every pixel a later box fills are left out of it.
// `shapedFor` sets `outlined` for a text whose glyphs the raster fills as outlines.
static void hiddenRecords(const PageRecords &r, const QTransform &world, const QRectF &exposed,
                          const std::function<const Shaped *(const TextRecord &, bool &outlined)> &shapedFor,
                          bool inParts,
                          PlayRoom &room)
{
    Culling &culling = room.culling;
    culling.hidden.clear();
    culling.glyphsShown.clear();
    culling.ordinals.clear();
    culling.parts.clear();
    if (world.type() > QTransform::TxScale || world.m11() <= 0 || world.m22() <= 0) {
        return;
    }
    const QRect area = touchedPixels(world.mapRect(exposed), 1, 1);
    if (area.isEmpty() || qint64(area.width()) * area.height() > MaximumCoverPixels) {
        return;
    }
    const RecordIndex &index = r.recordIndex();
    if (!index.cullable) {
        return;
    }
    // Everything is left out but what the index finds near the exposed part and what is drawn
    // wherever it is (only boxes and texts are ever left out).
    culling.hidden.assign(size_t(r.ops.size()), true);
    std::vector<bool> &hidden = culling.hidden;
    for (const quint32 op : index.always) {
        hidden[op] = false;
    }
    // The exposed part on paper, widened by more than the pixel and a half a record's pixels
    // reach past its bounds.
    const QRectF query = world.inverted().mapRect(QRectF(area).adjusted(-2, -2, 2, 2));
    const size_t words = size_t((r.ops.size() + 63) / 64);
    room.marked.assign(words, 0);
    room.opaque.assign(words, 0);
    const auto mark = [&room](quint32 entry) {
        const quint32 op = entry >> 1;
        const quint64 bit = quint64(1) << (op & 63);
        room.marked[op >> 6] |= bit;
        if ((entry & 1) != 0) {
            room.opaque[op >> 6] |= bit;
        }
    };
    const auto clampedSquare = [](double at, int count) {
        return int(std::clamp(std::floor(at), 0.0, double(count - 1)));
    };
    const int firstColumn = clampedSquare((query.left() - index.origin.x()) / index.cell - 1, index.columns);
    const int lastColumn = clampedSquare((query.right() - index.origin.x()) / index.cell, index.columns);
    const int firstRow = clampedSquare((query.top() - index.origin.y()) / index.cell - 1, index.rows);
    const int lastRow = clampedSquare((query.bottom() - index.origin.y()) / index.cell, index.rows);
    for (int row = firstRow; row <= lastRow; ++row) {
        const size_t first = size_t(row) * size_t(index.columns);
        const quint32 *entry = index.entries.data() + index.starts[first + size_t(firstColumn)];
        const quint32 *end = index.entries.data() + index.starts[first + size_t(lastColumn) + 1];
        for (; entry != end; ++entry) {
            mark(*entry);
        }
    }
    for (const quint32 entry : index.large) {
        mark(entry);
    }
    CoverMap &cover = room.cover;
    cover.reset(area);
    std::vector<QRect> &openRects = room.openRects;
    // Below this many pixels saved, a glyph drawn in parts costs more than its blending.
    constexpr qint64 MinimumSavedPixels = 96;
    constexpr std::size_t MaximumParts = 4;
    std::vector<quint32> &shown = room.shown;
    std::vector<GlyphPart> &parts = room.textParts;
    // A record that reaches the exposed part, with the pixels it can touch and those it fills
    // whole, once every later one is looked at: left hidden when later boxes fill its pixels.
    const auto lookAt = [&](const quint32 opNumber, const Op &op, const QRect &touched, const QRect &fills) {
        if (cover.coveredWhole(touched)) {
            return;
        }
        hidden[opNumber] = false;
        if (op.kind == Kind::Text && shapedFor) {
            // The text's ink bounds reach a pixel no later box fills; its glyphs one by one, each
            // where its outline lies, widened by a pixel all round: the raster puts a glyph's
            // image on whole pixels (moving it by up to half of one) and hinting may move its
            // edges by as much again.
            const TextRecord &text = r.texts[op.index];
            bool outlined = false;
            const Shaped *shaped = shapedFor(text, outlined);
            if (shaped) {
                const FontRecord &font = r.fonts[text.font];
                const QPointF at(text.baseline.x(), text.baseline.y() - font.ascent);
                ShapedTexts &kept = r.shaped;
                shown.clear();
                parts.clear();
                quint32 ordinal = 0;
                for (quint32 i = shaped->firstRun; i < shaped->firstRun + shaped->runs; ++i) {
                    const ShapedRun run = kept.runs[i];
                    for (quint32 g = 0; g < run.count; ++g, ++ordinal) {
                        // Too large for an image, a run's glyphs are filled as one outline: a
                        // pixel's coverage comes from the outline's edges that cross it, so one
                        // that no left-out glyph's outline reaches is as the whole run leaves it.
                        const quint32 glyph = kept.glyphs[run.first + g];
                        const QRectF outline =
                            outlined ? kept.outlineBounds(run.font, glyph) : kept.glyphBounds(run.font, glyph);
                        const QRectF device = world.mapRect(outline.translated(at + kept.places[run.first + g]));
                        const QRect touched = touchedPixels(device, 1, 1);
                        if (cover.coveredWhole(touched)) {
                            continue;
                        }
                        const QRect inside = touched.intersected(area);
                        // Parts can save enough only of a glyph that touches enough pixels.
                        if (inParts && !outlined && !inside.isEmpty()
                            && qint64(inside.width()) * inside.height() >= MinimumSavedPixels
                            && cover.openParts(inside, MaximumParts, openRects)) {
                            qint64 openPixels = 0;
                            for (const QRect &part : openRects) {
                                openPixels += qint64(part.width()) * part.height();
                            }
                            if (qint64(inside.width()) * inside.height() - openPixels >= MinimumSavedPixels) {
                                for (const QRect &part : openRects) {
                                    parts.push_back({ordinal, part});
                                }
                                continue;
                            }
                        }
                        shown.push_back(ordinal);
                    }
                }
                if (shown.empty() && parts.empty()) {
                    hidden[opNumber] = true;
                    return;
                }
                if (shown.size() < ordinal) {
                    culling.glyphsShown.push_back({opNumber, quint32(culling.ordinals.size()), quint32(shown.size()),
                                                   quint32(culling.parts.size()), quint32(parts.size())});
                    culling.ordinals.insert(culling.ordinals.end(), shown.cbegin(), shown.cend());
                    culling.parts.insert(culling.parts.end(), parts.cbegin(), parts.cend());
                }
            }
        }
        cover.cover(fills);
    };
    // What the index found, from the last drawn to the first, each looked at once.
    for (size_t word = words; word-- > 0;) {
        for (quint64 bits = room.marked[word]; bits != 0;) {
            const int bit = 63 - std::countl_zero(bits);
            bits &= ~(quint64(1) << bit);
            const quint32 i = quint32(word * 64 + size_t(bit));
            const Op &op = r.ops[i];
            QRectF bounds;
            r.paperBounds(op, bounds);
            const QRectF device = world.mapRect(bounds);
            QRect touched;
            QRect fills;
            if (op.kind == Kind::Box) {
                touched = touchedPixels(device, 0, 0);
                if ((room.opaque[word] >> bit) & 1) {
                    fills = filledPixels(device);
                }
            } else {
                touched = touchedPixels(device, 0, 0.5);
            }
            if (touched.intersects(area)) {
                lookAt(i, op, touched, fills);
            }
        }
    }
}

void Page::play(QPainter &painter, const QRectF &exposed, PlayBuffers *buffers) const
{
    if (!m_records) {
        return;
    }
    const PageRecords &r = *m_records;
    // A recording plays scaled by the device's resolution over its own.
    QTransform world = painter.transform();
    world.scale(qreal(painter.device()->logicalDpiX()) / qreal(r.dpiX),
                qreal(painter.device()->logicalDpiY()) / qreal(r.dpiY));
    painter.setTransform(world);

    const bool everything = exposed.isEmpty();
    // On the screen's raster a text is drawn from its glyphs as its layout placed them, kept
    // from the first time it was drawn: laying every text out again made a zoom step cost a
    // second. The raster draws a layout's glyphs alike whichever call hands them over: as small
    // images while it keeps them so, and larger ones as the outline of the run's glyphs, filled
    // once per call.
    const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    const double textScale = raster ? std::sqrt(std::abs(painter.combinedTransform().determinant())) : 0;
    const auto glyphsFit = [&] {
        const QFont &font = painter.font();
        const double pixels = font.pixelSize() > 0 ? font.pixelSize()
                                                   : font.pointSizeF() * painter.device()->logicalDpiY() / 72.0;
        return pixels * textScale <= MaximumGlyphImagePixels;
    };
    // The room for leaving hidden records out: the caller's, kept for its next drawing, or one
    // for this drawing alone.
    PlayRoom own;
    if (buffers && !buffers->m_room) {
        buffers->m_room = std::make_unique<PlayRoom>();
    }
    PlayRoom &room = buffers ? *buffers->m_room : own;
    const Culling &culling = room.culling;
    if (!everything) {
        // Texts are shaped in their own font as drawing them would; the painter's font is put
        // back afterwards (a raster hears no font until something is drawn).
        const QFont before = painter.font();
        qsizetype shapingFont = -1;
        const auto shapedFor = [&](const TextRecord &text, bool &outlined) -> const Shaped * {
            if (shapingFont != qsizetype(text.font)) {
                painter.setFont(r.fonts[text.font].font);
                shapingFont = text.font;
            }
            outlined = !glyphsFit();
            const Shaped &shaped = r.shapedText(painter, text);
            return shaped.plain ? &shaped : nullptr;
        };
        // A glyph drawn in parts is clipped to each: the same pixels only where the clip it is
        // cut from is a rectangle too (the raster's clip of a rectangle by a rectangle).
        const bool inParts = raster && (!painter.hasClipping() || painter.clipRegion().rectCount() <= 1);
        hiddenRecords(r, world, exposed,
                      raster ? std::function<const Shaped *(const TextRecord &, bool &)>(shapedFor)
                             : std::function<const Shaped *(const TextRecord &, bool &)>(),
                      inParts, room);
        if (shapingFont >= 0) {
            painter.setFont(before);
        }
    }
    const std::vector<bool> &hidden = culling.hidden;
    std::vector<PlayedCall> *calls = buffers ? buffers->m_calls : nullptr;
    const auto keep = [&](PlayedCall::Kind kind) -> PlayedCall & {
        PlayedCall &call = calls->emplace_back();
        call.kind = kind;
        call.antialiased = painter.testRenderHint(QPainter::Antialiasing);
        call.transform = painter.transform();
        call.pen = painter.pen();
        call.brush = painter.brush();
        return call;
    };
    // The room may hold what an earlier drawing left out.
    const bool culled = !everything && !hidden.empty();
    auto nextSome = culling.glyphsShown.crbegin();
    // Only while the page's own transform is none: then a record's place is its place on paper.
    bool placed = true;
    // How far the current pen reaches past the shapes it outlines: worked out when a shape
    // asks, as most of a zoomed-in page's pens go by without one drawn.
    qsizetype currentPen = -1;
    qsizetype reachOf = -1;
    double reach = 0;
    const auto penReach = [&] {
        if (currentPen >= 0 && reachOf != currentPen) {
            reachOf = currentPen;
            const QPen &pen = r.pens[currentPen];
            reach = pen.style() == Qt::NoPen ? 0 : std::max(pen.widthF(), 1.0) * std::max(pen.miterLimit(), 2.0);
        }
        return currentPen < 0 ? 0.0 : reach;
    };
    // The font the page last set on the painter: a played recording lays a text item out in the
    // item's font without setting it, and a device hears the painter's font only when it is set.
    qsizetype painterFont = -1;
    const int textFlags = Qt::TextSingleLine | Qt::TextDontClip | Qt::TextForceLeftToRight;
    QGlyphRun glyphRun;
    std::vector<quint32> &someGlyphs = room.someGlyphs;
    std::vector<QPointF> &somePlaces = room.somePlaces;
    // The run's glyphs copied: its raw data is the drawing's reused room.
    const auto keepGlyphs = [&](const QPointF &at, const QRect &clip) {
        PlayedCall &call = keep(PlayedCall::Kind::Glyphs);
        call.glyphs.setRawFont(glyphRun.rawFont());
        call.glyphs.setGlyphIndexes(glyphRun.glyphIndexes());
        call.glyphs.setPositions(glyphRun.positions());
        call.at = at;
        call.clip = clip;
    };
    // `shown`: the text's glyphs to draw, by their place among its glyphs; all when null.
    const auto drawShaped = [&](const TextRecord &text, const QPointF &at, const Culling::SomeGlyphs *shown) {
        if (!raster) {
            return false;
        }
        const Shaped &shaped = r.shapedText(painter, text);
        if (!shaped.plain) {
            return false;
        }
        quint32 ordinal = 0;
        const quint32 *next = shown ? culling.ordinals.data() + shown->first : nullptr;
        const quint32 *last = shown ? next + shown->count : nullptr;
        const GlyphPart *nextPart = shown ? culling.parts.data() + shown->firstPart : nullptr;
        const GlyphPart *lastPart = shown ? nextPart + shown->partCount : nullptr;
        for (quint32 i = shaped.firstRun; i < shaped.firstRun + shaped.runs; ++i) {
            const ShapedRun &run = r.shaped.runs[i];
            glyphRun.setRawFont(r.shaped.fonts[run.font]);
            if (!shown) {
                glyphRun.setRawData(r.shaped.glyphs.data() + run.first, r.shaped.places.data() + run.first, int(run.count));
                painter.drawGlyphRun(at, glyphRun);
                if (calls) {
                    keepGlyphs(at, QRect());
                }
                continue;
            }
            // Each glyph is drawn on its own by the raster, so leaving some out of a run leaves
            // the others' pixels as they were; a large one's outline is filled with the run's,
            // and a pixel none of the left-out outlines reaches comes out as it would. Glyphs
            // blend in their order (a pixel two of them share could round otherwise), so one
            // drawn in parts ends the run before it.
            someGlyphs.clear();
            somePlaces.clear();
            const auto flush = [&] {
                if (!someGlyphs.empty()) {
                    glyphRun.setRawData(someGlyphs.data(), somePlaces.data(), int(someGlyphs.size()));
                    painter.drawGlyphRun(at, glyphRun);
                    if (calls) {
                        keepGlyphs(at, QRect());
                    }
                    someGlyphs.clear();
                    somePlaces.clear();
                }
            };
            for (quint32 g = 0; g < run.count; ++g, ++ordinal) {
                if (next != last && *next == ordinal) {
                    someGlyphs.push_back(r.shaped.glyphs[run.first + g]);
                    somePlaces.push_back(r.shaped.places[run.first + g]);
                    ++next;
                    continue;
                }
                if (nextPart == lastPart || nextPart->ordinal != ordinal) {
                    continue;
                }
                flush();
                const QTransform transform = painter.transform();
                glyphRun.setRawData(r.shaped.glyphs.data() + run.first + g, r.shaped.places.data() + run.first + g, 1);
                for (; nextPart != lastPart && nextPart->ordinal == ordinal; ++nextPart) {
                    if (calls) {
                        keepGlyphs(at, nextPart->pixels);
                    }
                    painter.save();
                    painter.resetTransform();
                    painter.setClipRect(nextPart->pixels, Qt::IntersectClip);
                    painter.setTransform(transform);
                    painter.drawGlyphRun(at, glyphRun);
                    painter.restore();
                }
            }
            flush();
        }
        return true;
    };
    // On the raster only what is drawn shows a pen, brush or font, and most records of a
    // culled page are not drawn: the changes wait for the next drawing, which costs a few
    // milliseconds where setting them all cost hundreds. Other devices hear every change.
    qsizetype pendingPen = -1;
    qsizetype pendingBrush = -1;
    qsizetype pendingFont = -1;
    // The pen and brush the page last gave the painter (on the raster), and whether that pen
    // draws nothing.
    qsizetype givenPen = -1;
    qsizetype givenBrush = -1;
    bool givenNoPen = false;
    // Shown boxes in a row without an outline, in the same brush and transform: the raster fills
    // each of a call's rectangles whole before the next, as it fills one four-cornered polygon
    // (which it takes for a rectangle: only one whose corners run from its top left), so one
    // call gives the same pixels as a call per box and saves setting up its fill for every box.
    // Outlined boxes, and one whose corners run the other way, stay a polygon each as recorded.
    std::vector<QRectF> &boxRun = room.boxRun;
    boxRun.clear();
    const auto fillBoxes = [&] {
        if (boxRun.empty()) {
            return;
        }
        painter.drawRects(boxRun.data(), int(boxRun.size()));
        if (calls) {
            for (const QRectF &box : boxRun) {
                keep(PlayedCall::Kind::Box).box = box;
            }
        }
        boxRun.clear();
    };
    const auto applyPenAndBrush = [&] {
        // A change to a pen or brush equal to the painter's changes no pixel: the boxes before it
        // stay in the run.
        if (pendingPen >= 0 && givenPen >= 0 && (pendingPen == givenPen || r.pens[pendingPen] == r.pens[givenPen])) {
            pendingPen = -1;
        }
        if (pendingBrush >= 0 && givenBrush >= 0
            && (pendingBrush == givenBrush || r.brushes[pendingBrush] == r.brushes[givenBrush])) {
            pendingBrush = -1;
        }
        if (pendingPen < 0 && pendingBrush < 0) {
            return;
        }
        fillBoxes();
        if (pendingPen >= 0) {
            painter.setPen(r.pens[pendingPen]);
            givenPen = pendingPen;
            givenNoPen = r.pens[pendingPen].style() == Qt::NoPen;
            pendingPen = -1;
        }
        if (pendingBrush >= 0) {
            painter.setBrush(r.brushes[pendingBrush]);
            givenBrush = pendingBrush;
            pendingBrush = -1;
        }
    };
    const auto applyState = [&] {
        fillBoxes();
        applyPenAndBrush();
        if (pendingFont >= 0) {
            painter.setFont(r.fonts[pendingFont].font);
            pendingFont = -1;
        }
    };
    const auto drawLaidOut = [&](const QRectF &from, const QString &string) {
        painter.drawText(from, textFlags, string);
        if (calls) {
            PlayedCall &call = keep(PlayedCall::Kind::Text);
            call.font = painter.font();
            call.box = from;
            call.flags = textFlags;
            call.text = string;
        }
    };
    const auto shows = [&](double left, double top, double right, double bottom) {
        return everything || !placed
               || (right >= exposed.left() && left <= exposed.right() && bottom >= exposed.top()
                   && top <= exposed.bottom());
    };

    for (qsizetype i = 0; i < r.ops.size(); ++i) {
        const Op &op = r.ops[i];
        // What sets the painter's state at once, or draws without applyState(), ends a run of
        // boxes (a pen, brush or font waits on the raster; a text drawn applies them).
        if (!boxRun.empty() && op.kind != Kind::Box && op.kind != Kind::Pen && op.kind != Kind::Brush
            && op.kind != Kind::Font && op.kind != Kind::Text) {
            fillBoxes();
        }
        switch (op.kind) {
        case Kind::Pen:
            if (raster) {
                pendingPen = op.index;
            } else {
                painter.setPen(r.pens[op.index]);
            }
            currentPen = op.index;
            break;
        case Kind::Brush:
            // A new brush each time, as a recording reads one from its stream: a painter given
            // the very brush it holds ignores it, and a device would not hear the change a
            // recording makes it hear (the PDF writer writes the fill colour again).
            if (raster) {
                pendingBrush = op.index;
            } else {
                painter.setBrush(throughStream(r.brushes[op.index]));
            }
            break;
        case Kind::BrushOrigin:
            painter.setBrushOrigin(r.points[op.index]);
            break;
        case Kind::Font:
            if (raster) {
                pendingFont = op.index;
            } else {
                painter.setFont(r.fonts[op.index].font);
            }
            painterFont = op.index;
            break;
        case Kind::Background:
            painter.setBackground(r.colors[op.index]);
            painter.setBackgroundMode(Qt::BGMode(op.mode));
            break;
        case Kind::Transform:
            painter.setTransform(r.transforms[op.index] * world, false);
            placed = r.transforms[op.index].isIdentity();
            break;
        case Kind::ClipEnabled:
            painter.setClipping(op.mode != 0);
            break;
        case Kind::ClipRegion:
            painter.setClipRegion(r.regions[op.index], Qt::ClipOperation(op.mode));
            break;
        case Kind::ClipPath:
            painter.setClipPath(r.paths[op.index], Qt::ClipOperation(op.mode));
            break;
        case Kind::Hints:
            painter.setRenderHint(QPainter::Antialiasing, (op.index & QPainter::Antialiasing) != 0);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, (op.index & QPainter::SmoothPixmapTransform) != 0);
            break;
        case Kind::Composition:
            painter.setCompositionMode(QPainter::CompositionMode(op.index));
            break;
        case Kind::Opacity:
            painter.setOpacity(r.numbers[op.index]);
            break;
        case Kind::Box: {
            if (culled && hidden[size_t(i)]) {
                break;
            }
            const BoxRecord &box = r.boxes[op.index];
            if (culled
                || shows(box.left - penReach(), box.top - penReach(), box.right + penReach(), box.bottom + penReach())) {
                if (raster) {
                    applyPenAndBrush();
                    if (givenNoPen && box.left < box.right && box.top < box.bottom) {
                        boxRun.push_back(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)));
                        break;
                    }
                }
                const QPointF corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
                                            {box.left, box.bottom}};
                applyState();
                painter.drawPolygon(corners, 4, fillRule(op.mode));
                if (calls) {
                    keep(PlayedCall::Kind::Box).box = QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
                }
            }
            break;
        }
        case Kind::Polygon:
        case Kind::Polyline: {
            const QPolygonF &polygon = r.polygons[op.index];
            const QRectF bounds = polygon.boundingRect();
            if (shows(bounds.left() - penReach(), bounds.top() - penReach(), bounds.right() + penReach(),
                      bounds.bottom() + penReach())) {
                applyState();
                if (op.kind == Kind::Polygon) {
                    painter.drawPolygon(polygon, fillRule(op.mode));
                } else {
                    painter.drawPolyline(polygon);
                }
            }
            break;
        }
        case Kind::Path:
            applyState();
            painter.drawPath(r.paths[op.index]);
            break;
        case Kind::Ellipse:
            applyState();
            painter.drawEllipse(r.rects[op.index]);
            break;
        case Kind::Text: {
            if (culled && hidden[size_t(i)]) {
                break;
            }
            const TextRecord &text = r.texts[op.index];
            const FontRecord &font = r.fonts[text.font];
            const double x = text.baseline.x();
            const double y = text.baseline.y();
            if (culled ? hidden[size_t(i)]
                       : !shows(x - font.reach, y - font.ascent - font.reach, x + text.advance + font.reach,
                                y + font.reach)) {
                break;
            }
            applyState();
            // Laid out again from the top of its box, one line, as a played recording lays it.
            const QRectF from(QPointF(x, y - font.ascent), QSizeF(1, 1));
            // A played recording lays the item out without first handing the device the
            // painter's state, and Qt turns antialiasing on for a scaled text's decorations
            // only while it draws the item: the device then hears the new pen and the hint at
            // once. A boxed text hands the pen over first, and a device such as the PDF writer
            // would write the hint's change on its own; with the hint already on it hears both
            // together, and the hint goes back afterwards as it would have.
            const bool hintForText = !painter.testRenderHint(QPainter::Antialiasing)
                                     && painter.combinedTransform().type() >= QTransform::TxScale;
            if (hintForText) {
                painter.setRenderHint(QPainter::Antialiasing, true);
            }
            // The list runs from the last drawn record to the first.
            while (culled && nextSome != culling.glyphsShown.crend() && nextSome->op < quint64(i)) {
                ++nextSome;
            }
            const Culling::SomeGlyphs *shown =
                culled && nextSome != culling.glyphsShown.crend() && nextSome->op == quint64(i) ? &*nextSome : nullptr;
            if (painterFont == qsizetype(text.font)) {
                if (!drawShaped(text, from.topLeft(), shown)) {
                    drawLaidOut(from, r.strings[text.text]);
                }
            } else {
                // An item in another font than the painter's (Qt chose a fallback): in that font,
                // and the painter's own back for what follows.
                const QFont before = painter.font();
                painter.setFont(font.font);
                if (!drawShaped(text, from.topLeft(), shown)) {
                    drawLaidOut(from, r.strings[text.text]);
                }
                painter.setFont(before);
            }
            if (hintForText) {
                painter.setRenderHint(QPainter::Antialiasing, false);
            }
            break;
        }
        case Kind::Pixmap: {
            const ImageRecord &image = r.placed[op.index];
            applyState();
            painter.drawPixmap(image.target, r.pixmaps[image.index], image.source);
            break;
        }
        case Kind::TiledPixmap: {
            const ImageRecord &image = r.placed[op.index];
            applyState();
            painter.drawTiledPixmap(image.target, r.pixmaps[image.index], image.source.topLeft());
            break;
        }
        case Kind::Image: {
            const ImageRecord &image = r.placed[op.index];
            applyState();
            painter.drawImage(image.target, r.images[image.index], image.source, Qt::ImageConversionFlags(image.flags));
            break;
        }
        }
    }
    fillBoxes();
}

PageRecorder::PageRecorder(const QRect &paper) : m_paper(paper), m_engine(std::make_unique<PageRecordingEngine>())
{
    const QPicture resolution;
    m_engine->start(m_paper, resolution.logicalDpiX(), resolution.logicalDpiY());
}

PageRecorder::~PageRecorder() = default;

QPaintEngine *PageRecorder::paintEngine() const
{
    return m_engine.get();
}

Page PageRecorder::take()
{
    Page page(m_engine->take());
    const QPicture resolution;
    m_engine->start(m_paper, resolution.logicalDpiX(), resolution.logicalDpiY());
    return page;
}

PageLine PageRecorder::layOutLine(const QFont &font, const QString &text) const
{
    if (!m_probe) {
        m_probe = std::make_unique<LineProbe>(*this);
    }
    return m_probe->layOut(font, text);
}

void PageRecorder::drawLine(QPainter &painter, const QPointF &baseline, const PageLine &line)
{
    // Without a pen drawText draws nothing and leaves the painter's state for later.
    if (painter.pen().style() == Qt::NoPen) {
        return;
    }
    // The line's items are its own only where drawText would lay it out as it was laid out:
    // in the same font and direction, through the same transform, with nothing drawn behind it.
    const LineProbe::Start start = m_probe ? m_probe->start() : nullptr;
    const bool same = start && line.isReplayable() && painter.device() == this && painter.font() == line.m_font
                      && painter.layoutDirection() == line.m_direction
                      && painter.backgroundMode() == Qt::TransparentMode && painter.worldTransform().isIdentity();
    if (!same) {
        painter.drawText(baseline, line.text());
        return;
    }
    // A point takes the painter through what drawText does before it hands the page its first
    // item (the state it records first) without laying anything out; the recorder takes the
    // line's items in its place, from where drawText would start the line.
    m_engine->replaceNextPoint(&line, start);
    painter.drawPoint(baseline);
    if (m_engine->replacing()) {
        // The painter drew the point some other way: the line is drawn as it always was.
        m_engine->replaceNextPoint(nullptr, nullptr);
        painter.drawText(baseline, line.text());
    }
}

int PageRecorder::metric(PaintDeviceMetric metric) const
{
    static const QPicture probe;
    const int dpiX = probe.logicalDpiX();
    const int dpiY = probe.logicalDpiY();
    switch (metric) {
    case PdmWidth:
        return m_paper.width();
    case PdmHeight:
        return m_paper.height();
    case PdmWidthMM:
        return int(25.4 / dpiX * m_paper.width());
    case PdmHeightMM:
        return int(25.4 / dpiY * m_paper.height());
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return dpiY;
    case PdmNumColors:
        return 16777216;
    case PdmDepth:
        return 24;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

} // namespace reporting
