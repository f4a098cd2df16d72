#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The rows the writer program posts, as one formula shared by the writer and the tests that
// check its work: a row's every value follows from its tag and sequence number, so a checker
// can tell a whole row from a half-written one without knowing which posts were acknowledged.
namespace reliability {

struct PostedRow {
    QString item;      // 项目: "<tag>#<sequence>", the recognisable text
    int com = 0;       // com: the sequence number
    int line = 0;      // line
    QString content;   // 内容
    bool print = false; // 是否打印

    static PostedRow make(const QString &tag, int sequence)
    {
        PostedRow row;
        row.item = QStringLiteral("%1#%2").arg(tag).arg(sequence);
        row.com = sequence;
        row.line = sequence * 3 + 1;
        row.content = QStringLiteral("第%1行，由%2写入").arg(sequence).arg(tag);
        row.print = sequence % 2 == 0;
        return row;
    }

    // The tag and sequence a 项目 text names, or nullopt when it is not one of ours.
    static std::optional<std::pair<QString, int>> parseItem(const QString &item)
    {
        const qsizetype hash = item.lastIndexOf(QLatin1Char('#'));
        if (hash <= 0) {
            return std::nullopt;
        }
        bool ok = false;
        const int sequence = item.mid(hash + 1).toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return std::make_pair(item.left(hash), sequence);
    }
};

} // namespace reliability
