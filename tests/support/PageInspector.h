#pragma once

#include "PageListener.h"

#include <QList>
#include "Page.h"
#include <QString>
#include <QStringList>

namespace reporting {

// Reads a page back by playing it into the engine's listening device (PageListener):
// what was drawn, where, and in which font. Tests and benchmarks judge the engine's output
// through this. Text items Qt splits by script (Chinese, then Latin) are joined back into the run
// they were.
class PageInspector {
public:
    explicit PageInspector(const Page &page);

    const QList<RecordedText> &texts() const { return m_texts; }
    const QList<RecordedRect> &rects() const { return m_rects; }
    const QList<RecordedLine> &lines() const { return m_lines; }
    // The texts in drawing order.
    QStringList strings() const;

private:
    QList<RecordedText> m_texts;
    QList<RecordedRect> m_rects;
    QList<RecordedLine> m_lines;
};

// The texts of a page in drawing order.
QList<RecordedText> recordedTexts(const Page &page);

} // namespace reporting
