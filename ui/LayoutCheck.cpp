/*
 * Sorts layout rows by why they may be missing from a preview and words the result for one status
 * line. add() puts each row either in one of two problem lists or in m_onPaper; addPage() then
 * looks up the built page's boxes in m_onPaper by tag to find texts that cross an edge. The rows
 * therefore have to be added before the page, and summary() read after both.
 */
#include "LayoutCheck.h"

#include "ReportGeometry.h"

#include <QSet>

#include <QCoreApplication>
#include <QStringList>

#include <utility>

namespace {

// A status bar holds one line: a few rows of each kind, then how many more.
constexpr std::size_t ListedRows = 5;

// With seven rows, the first five are joined and " and 2 more" follows; with exactly five, nothing
// is added.
QString listed(const std::vector<QString> &rows)
{
    QStringList shown;
    for (std::size_t i = 0; i < rows.size() && i < ListedRows; ++i) {
        shown.append(rows[i]);
    }
    QString text = shown.join(QCoreApplication::translate("LayoutCheck", ", "));
    if (rows.size() > ListedRows) {
        text += QCoreApplication::translate("LayoutCheck", " and %1 more").arg(rows.size() - ListedRows);
    }
    return text;
}

} // namespace

LayoutCheck::LayoutCheck(QPointF bandCornerTenths, QSizeF paperTenths, double pixelsPerInch,
                         std::function<bool(const QString &)> isField)
    : m_bandCorner(bandCornerTenths),
      m_paper(paperTenths),
      m_pixelsPerInch(pixelsPerInch),
      m_isField(std::move(isField))
{
}

void LayoutCheck::add(qint64 id, const std::optional<QString> &item, int com)
{
    // A null and an empty 项目 are treated alike, and m_isField is not asked about either.
    if (!item || item->isEmpty()) {
        m_printNothing.push_back(QCoreApplication::translate("LayoutCheck", "'' (ID %1)").arg(id));
        return;
    }
    if (!m_isField(*item)) {
        m_printNothing.push_back(QCoreApplication::translate("LayoutCheck", "项目 '%1' (ID %2)").arg(*item).arg(id));
        return;
    }
    // Both elements of a row stand at (com, com) from the band's corner.
    const double offset = reporting::pixelsToTenths(com, m_pixelsPerInch);
    // One com moves the corner equally right and down. At 96 pixels per inch, com 96 is one inch
    // or 254 tenths, so a band corner at (100, 100) gives (354, 354).
    const QPointF corner = m_bandCorner + QPointF(offset, offset);
    // The paper's right and bottom edges count as outside: on paper 2100 wide, x = 2100 is off the
    // page while x = 0 is on it.
    if (corner.x() < 0 || corner.y() < 0 || corner.x() >= m_paper.width() || corner.y() >= m_paper.height()) {
        m_outside.push_back(QCoreApplication::translate("LayoutCheck", "ID %1 (com %2)").arg(id).arg(com));
        return;
    }
    // Only rows that reach this point can later be reported as cut, so no single call of add()
    // leads to a row being listed under two kinds.
    m_onPaper.insert(id, *item);
}

void LayoutCheck::addPage(const reporting::ReportDocument &document)
{
    // Only the cut rows depend on the page, so a second call replaces them, while the lists that
    // add() filled stay.
    m_cut.clear();
    const QRectF paper(QPointF(0, 0), document.paperMm * reporting::PaperUnitsPerMm);
    QSet<qint64> named;
    for (const QList<reporting::ElementBox> &boxes : document.elementBoxes) {
        for (const reporting::ElementBox &box : boxes) {
            const auto item = m_onPaper.constFind(box.tag);
            // Skips boxes whose tag is no row on the paper, and rows already named: a row has two
            // elements, and both may cross the edge.
            if (item == m_onPaper.constEnd() || named.contains(box.tag)) {
                continue;
            }
            // A text sized to fit reaches past the edge only by what it cannot show there.
            if (box.box.right() > paper.right() || box.box.bottom() > paper.bottom()) {
                named.insert(box.tag);
                m_cut.push_back(QCoreApplication::translate("LayoutCheck", "ID %1 (项目 '%2')").arg(box.tag).arg(*item));
            }
        }
    }
}

QString LayoutCheck::summary() const
{
    // Each kind that has rows adds one part, in a fixed order. With no parts the join gives an
    // empty string.
    QStringList parts;
    if (!m_printNothing.empty()) {
        // Whole sentences, one for one row and one for more, so that each language words its own.
        parts.append(
            m_printNothing.size() == 1
                ? QCoreApplication::translate("LayoutCheck", "1 row prints nothing: %1").arg(listed(m_printNothing))
                : QCoreApplication::translate("LayoutCheck", "%1 rows print nothing: %2")
                      .arg(m_printNothing.size())
                      .arg(listed(m_printNothing)));
    }
    if (!m_outside.empty()) {
        parts.append(
            m_outside.size() == 1
                ? QCoreApplication::translate("LayoutCheck", "1 row lies outside the page: %1").arg(listed(m_outside))
                : QCoreApplication::translate("LayoutCheck", "%1 rows lie outside the page: %2")
                      .arg(m_outside.size())
                      .arg(listed(m_outside)));
    }
    if (!m_cut.empty()) {
        parts.append(m_cut.size() == 1
                         ? QCoreApplication::translate("LayoutCheck", "1 row's text is cut at the paper's edge: %1")
                               .arg(listed(m_cut))
                         : QCoreApplication::translate("LayoutCheck", "%1 rows' texts are cut at the paper's edge: %2")
                               .arg(m_cut.size())
                               .arg(listed(m_cut)));
    }
    return parts.join(QCoreApplication::translate("LayoutCheck", "; "));
}
