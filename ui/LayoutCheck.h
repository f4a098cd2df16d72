#pragma once

#include "ReportDocument.h"

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Why a preview may lack something: the layout rows whose elements print nothing (their 项目
// names no field of the report view), those whose elements start off the paper, and those
// whose text the paper's edge cuts. The preview window's status bar shows it; the report is
// built as it always is.
class LayoutCheck {
public:
    // Where the elements go: the title band's corner on the paper and the paper, in tenths of a
    // millimetre; the report's screen pixels per inch, the unit of com.
    LayoutCheck(QPointF bandCornerTenths, QSizeF paperTenths, double pixelsPerInch,
                std::function<bool(const QString &)> isField);

    // One layout row as the preview builder reads it: its ID, its 项目 (nullopt for a null) and
    // its com.
    void add(qint64 id, const std::optional<QString> &item, int com);
    // The page built from the rows added, its elements tagged with their row's ID: a row whose
    // element starts on the paper but reaches past its right or bottom edge has its text cut
    // there.
    void addPage(const reporting::ReportDocument &document);

    // "2 rows print nothing: 项目 '不存在' (ID 7), '' (ID 9); 1 row lies outside the page: ID 12
    // (com 5000); 1 row's text is cut at the paper's edge: ID 4 (项目 '内容')", listing a few
    // rows of each kind; empty when every row prints whole on the page.
    QString summary() const;

private:
    QPointF m_bandCorner;
    QSizeF m_paper;
    double m_pixelsPerInch;
    std::function<bool(const QString &)> m_isField;
    std::vector<QString> m_printNothing;
    std::vector<QString> m_outside;
    std::vector<QString> m_cut;
    // The 项目 of each row whose elements start on the paper, by ID.
    QHash<qint64, QString> m_onPaper;
};
