#pragma once

#include <QObject>
#include <QString>

// One column of a data grid, as a window description sets it: which field it shows, how wide
// (design pixels; 0 = the grid's default for the field), whether it shows, and how the input
// method behaves while it is the selected column.
class TColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(TImeMode ImeMode READ imeMode WRITE setImeMode)

public:
    enum TImeMode {
        imDisable,
        imClose,
        imOpen,
        imDontCare,
        imSAlpha,
        imAlpha,
        imHira,
        imSKata,
        imKata,
        imChinese,
        imSHanguel,
        imHanguel,
    };
    Q_ENUM(TImeMode)

    Q_INVOKABLE explicit TColumn(QObject *parent = nullptr) : QObject(parent) {}

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; emit changed(); }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; emit changed(); }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; emit changed(); }
    TImeMode imeMode() const { return m_imeMode; }
    void setImeMode(TImeMode mode) { m_imeMode = mode; emit changed(); }

signals:
    void changed();

private:
    QString m_fieldName;
    int m_width = 0;
    bool m_visible = true;
    TImeMode m_imeMode = imDontCare;
};
