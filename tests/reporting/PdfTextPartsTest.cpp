// The parts of the PDF text layer on their own: the content streams' text objects, the fonts'
// text maps, and the rules that name a glyph. The whole layer is judged on real PDFs in
// PdfTextTest.cpp; these say which part broke.
#include "PdfContentText_p.h"
#include "PdfGlyphText_p.h"
#include "PdfTextMap_p.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace reporting::pdftext;

// Decodes UTF-8 literals, so a character beyond U+FFFF becomes a surrogate pair of two QChars. The
// parentheses matter at each call: u8 directly before a quote would be the language's literal
// prefix instead.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Gives the first match as a signed offset, comparable with the reader's start and end. A missing
// part fails the test without stopping it, and the result is then -1.
long long offsetOf(const std::string &content, const std::string &part, size_t from = 0)
{
    const size_t at = content.find(part, from);
    EXPECT_NE(at, std::string::npos) << part;
    return static_cast<long long>(at);
}

TEST(PdfContentText, ReadsEachTextObjectWithItsShowsFontsAndPlaces)
{
    // The first object has one plain show. The second switches fonts and mixes an array show, a
    // show inside an ActualText span and a literal string with octal escapes.
    const std::string content = "q 1 0 0 1 0 0 cm BT /F1 12 Tf 10 20 Td <00010002> Tj ET Q\n"
                                "BT /F2 9 Tf [<0003> -250 <0004>] TJ /Span<</ActualText<FEFF0041>>>BDC <0005> Tj EMC "
                                "/F1 9 Tf (\\000\\006) ' ET";
    const auto objects = readTextObjects(content);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 2u);

    const TextObject &first = (*objects)[0];
    EXPECT_EQ(first.start, offsetOf(content, "BT"));
    // Ends are exclusive: adding the operator's two characters gives the offset just past it.
    EXPECT_EQ(first.end, offsetOf(content, "ET") + 2);
    ASSERT_EQ(first.shows.size(), 1u);
    EXPECT_EQ(first.shows[0].font, "/F1");
    // Each code takes two bytes, so the four bytes 00010002 make codes 1 and 2.
    EXPECT_EQ(first.shows[0].cids, (std::vector<unsigned>{1, 2}));
    // A span of text of its own goes around the operands and the operator.
    EXPECT_EQ(first.shows[0].start, offsetOf(content, "<00010002>"));
    EXPECT_EQ(first.shows[0].end, offsetOf(content, "Tj") + 2);
    EXPECT_FALSE(first.shows[0].marked);

    const TextObject &second = (*objects)[1];
    ASSERT_EQ(second.shows.size(), 3u);
    EXPECT_EQ(second.shows[0].font, "/F2");
    EXPECT_EQ(second.shows[0].cids, (std::vector<unsigned>{3, 4})) << "TJ's strings, without its spacing";
    EXPECT_EQ(second.shows[0].start, offsetOf(content, "[<0003>"));
    EXPECT_FALSE(second.shows[0].marked);
    EXPECT_EQ(second.shows[1].cids, (std::vector<unsigned>{5}));
    EXPECT_TRUE(second.shows[1].marked) << "inside a span that carries its own text";
    EXPECT_EQ(second.shows[2].font, "/F1");
    // The escapes \000\006 are the bytes 0 and 6, which pair into the single code 6, just as hex
    // <0006> would.
    EXPECT_EQ(second.shows[2].cids, (std::vector<unsigned>{6}));
    EXPECT_FALSE(second.shows[2].marked) << "the span ended";
}

TEST(PdfContentText, SkipsInlineImageDataThatLooksLikeOperators)
{
    // The image data spells BT and ET. Taken as operators, these would open and close a text
    // object ahead of the real one.
    const std::string content = "BI /W 2 /H 1 /BPC 8 /CS /G ID BT ET EI\nBT /F1 1 Tf <0007> Tj ET";
    const auto objects = readTextObjects(content);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 1u);
    EXPECT_EQ((*objects)[0].shows.at(0).cids, (std::vector<unsigned>{7}));
}

TEST(PdfContentText, RefusesTextItCannotRead)
{
    // Each case must yield no result at all, not a partial list. In the first, 000102 is three
    // bytes, which leaves one over after a two-byte code.
    const std::pair<const char *, std::string> cases[] = {
        {"a string of an odd number of bytes", "BT /F1 1 Tf <000102> Tj ET"},
        {"a text object left open", "BT /F1 1 Tf <0001> Tj"},
        {"text shown outside a text object", "/F1 1 Tf <0001> Tj"},
        {"an end without a start", "ET"},
        {"a font without its size", "BT /F1 Tf <0001> Tj ET"},
    };
    for (const auto &[why, content] : cases) {
        EXPECT_FALSE(readTextObjects(content)) << why;
    }
}

TEST(PdfTextMap, ReadsTheWritersCharsAndRanges)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "2 beginbfchar <0003> <0009> <0004> <2F6C> endbfchar\n"
                             "2 beginbfrange <0010> <0012> <4E00> <0020> <0021> [<0041> <D840DC00>] endbfrange\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end";
    // A range with one target counts up from it: 0x10 to 0x12 become U+4E00 to U+4E02. A range
    // with an array takes one entry per code, and D840DC00 is the surrogate pair for U+20000. The
    // radical U+2F6C stays as written, not folded into its ideograph.
    const TextMap expected{{3, u8("\t")},    {4, u8("⽬")},  {0x10, u8("一")},
                           {0x11, u8("丁")}, {0x12, u8("丂")}, {0x20, u8("A")}, {0x21, u8("𠀀")}};
    EXPECT_EQ(readTextMap(cmap), expected);
}

TEST(PdfTextMap, WritesAMapThatReadsBackInSectionsOfAtMostAHundred)
{
    TextMap map;
    for (unsigned code = 1; code <= 150; ++code) {
        map[code] = QString(QChar(char16_t(0x4E00 + code)));
    }
    map[200] = u8("𠀀");
    map[201] = u8("ffi");
    map[202] = QString(); // a glyph with no text is left out
    const std::string stream = textMapStream(map);

    TextMap expected = map;
    // The writer drops the empty entry, so it must leave the expected map too or the round trip
    // could not match.
    expected.erase(202);
    EXPECT_EQ(readTextMap(stream), expected);
    const QRegularExpression section(QStringLiteral("(\\d+) beginbfchar"));
    QList<int> sizes;
    for (auto it = section.globalMatch(QString::fromStdString(stream)); it.hasNext();) {
        sizes.append(it.next().captured(1).toInt());
    }
    // 150 single characters plus codes 200 and 201 make 152 entries, split as 100 and 52.
    EXPECT_EQ(sizes, (QList<int>{100, 52}));
}

TEST(PdfGlyphText, NamesAGlyphByWhatReadersSearchFor)
{
    struct Case {
        const char *why;
        Drawn drawn;
        const char *named;
    };
    // In the last three cases the count alone would pick the wrong name, so the kind of character
    // has to outrank frequency: 目 wins with 1 against 5.
    const Case cases[] = {
        {"the most frequent", {{u8("甲"), 1}, {u8("乙"), 3}}, "乙"},
        {"of equals, the lowest", {{u8("乙"), 2}, {u8("甲"), 2}}, "乙"},
        {"the ideograph before its radical", {{u8("⽬"), 5}, {u8("目"), 1}}, "目"},
        {"the ideograph before its compatibility twin", {{u8("\uF9D1"), 4}, {u8("六"), 1}}, "六"},
        {"a character before a control code", {{u8("\t"), 9}, {u8(" "), 1}}, " "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(preferred(c.drawn), u8(c.named)) << c.why;
    }
}

TEST(PdfGlyphText, TellsWhichNamesTheWriterCouldHaveGiven)
{
    // Glyph 6 holds an Arabic presentation form. U+0633 lies below U+FEB3, so the
    // lowest-code-point rule alone would refuse it, as it refuses A for glyph 5.
    const TextMap writers{{5, u8("B")}, {6, u8("\uFEB3")}, {7, QString()}};
    EXPECT_TRUE(canBeNamed(5, u8("B"), writers));
    EXPECT_TRUE(canBeNamed(5, u8("C"), writers)) << "the lowest code point the glyph draws";
    EXPECT_FALSE(canBeNamed(5, u8("A"), writers)) << "never a higher one";
    EXPECT_TRUE(canBeNamed(6, u8("\u0633"), writers)) << "an Arabic letter takes its presentation form's glyph";
    EXPECT_TRUE(canBeNamed(0, u8("A"), writers)) << "the missing-glyph box stands for anything";
    EXPECT_TRUE(canBeNamed(7, u8("A"), writers)) << "a glyph the writer left unnamed";
    EXPECT_TRUE(canBeNamed(9, u8("A"), writers)) << "a glyph missing from the map";

    // The middle character is two QChars, so splitting by QChar would give four pieces instead of
    // three.
    EXPECT_EQ(characters(u8("a𠀀b")), (std::vector<QString>{u8("a"), u8("𠀀"), u8("b")}));
    // This Devanagari vowel sign is drawn to the left of the consonant it follows in the text, so
    // drawing order and reading order can differ.
    EXPECT_TRUE(mayReorder(u8("कि")));
    EXPECT_FALSE(mayReorder(u8("报表 report")));
}

} // namespace
