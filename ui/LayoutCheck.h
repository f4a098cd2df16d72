#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Why a preview may lack something: the layout rows whose elements print nothing (their 项目
// names no field of the report view) and those whose elements start off the paper. The
// preview window's status bar shows it; the report is built as it always is.
class LayoutCheck {
public:
    // Where the elements go: the title band's corner on the paper and the paper, in tenths of a
    // millimetre; the report's screen pixels per inch, the unit of com.
    LayoutCheck(QPointF bandCornerTenths, QSizeF paperTenths, double pixelsPerInch,
                std::function<bool(const QString &)> isField);

    // One layout row as the preview builder reads it: its ID, its 项目 (nullopt for a null) and
    // its com.
    void add(qint64 id, const std::optional<QString> &item, int com);

    // "2 rows print nothing: 项目 '不存在' (ID 7), '' (ID 9); 1 row lies outside the page: ID 12
    // (com 5000)", listing a few rows of each kind; empty when every row prints on the page.
    QString summary() const;

private:
    QPointF m_bandCorner;
    QSizeF m_paper;
    double m_pixelsPerInch;
    std::function<bool(const QString &)> m_isField;
    std::vector<QString> m_printNothing;
    std::vector<QString> m_outside;
};
