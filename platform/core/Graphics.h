#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

// Colours and fonts as window descriptions name them. Qt Gui only, no widgets.
namespace Graphics {
Q_NAMESPACE

enum TColor {
    clBlack,
    clWhite,
    clBtnFace,     // the system's button face: the palette's Button role
    clWindowText,  // the system's window text: the palette's WindowText role
    clWindow,
    clNone,
};
Q_ENUM_NS(TColor)

enum TFontCharset { DEFAULT_CHARSET, ANSI_CHARSET, GB2312_CHARSET };
Q_ENUM_NS(TFontCharset)

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

// System colours come from the application palette, so this needs a QGuiApplication for them.
QColor toQColor(TColor color);

// The families a font named `name` is drawn with, in order: the name, its metric-compatible
// stand-in where the name is a well-known face that is seldom installed, then a Latin face and
// i18n::languageFonts(). Left to itself Qt asks fontconfig for a missing family, and fontconfig
// answers by the user's language: under a Chinese locale a missing Latin face becomes a CJK
// one, wider and taller, and the windows change size. Naming the fallbacks makes the choice the same in
// every locale. The name itself is left out when it is not installed and the family after it is:
// Qt would draw with that one anyway, after sorting every installed face by its likeness to the
// name. Needs a QGuiApplication for that; without one the name stays.
QStringList fontFamilies(const QString &name);
// `font` drawn with fontFamilies() of its family; the rest of it unchanged.
QFont withFixedFallbacks(QFont font);

} // namespace Graphics

Q_DECLARE_OPERATORS_FOR_FLAGS(Graphics::TFontStyles)

// A font as stored with a window: Height is in pixels at the design's 96 pixels per inch,
// negative for the character height (the usual way), so Height -11 is 8 points and -13 is 10.
// Setting Size (points) sets Height and the other way round.
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(int Size READ size WRITE setSize)
    Q_PROPERTY(Graphics::TFontCharset Charset MEMBER m_charset)
    Q_PROPERTY(Graphics::TColor Color MEMBER m_color)
    Q_PROPERTY(Graphics::TFontStyles Style MEMBER m_style)

public:
    static constexpr int DesignPixelsPerInch = 96;

    explicit TFont(QObject *parent = nullptr) : QObject(parent) {}

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; emit changed(); }
    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; emit changed(); }
    int size() const;
    void setSize(int points);
    Graphics::TColor color() const { return m_color; }
    Graphics::TFontStyles style() const { return m_style; }

    // Point size as a real number (-13 px at 96 ppi is 9.75 pt).
    qreal pointSizeF() const;
    // The Qt font: the family with Graphics::fontFamilies() as its fallbacks, the point size,
    // the style.
    QFont toQFont() const;

    void assign(const TFont &other);

signals:
    void changed();

private:
    QString m_name = QStringLiteral("MS Sans Serif");
    int m_height = -11;
    Graphics::TFontCharset m_charset = Graphics::DEFAULT_CHARSET;
    Graphics::TColor m_color = Graphics::clWindowText;
    Graphics::TFontStyles m_style;
};
