#include "Graphics.h"

#include "Languages.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>

#include <cmath>

namespace Graphics {

QColor toQColor(TColor color)
{
    switch (color) {
    case clBlack:
        return Qt::black;
    case clWhite:
        return Qt::white;
    case clBtnFace:
        return QGuiApplication::palette().color(QPalette::Button);
    case clWindowText:
        return QGuiApplication::palette().color(QPalette::WindowText);
    case clWindow:
        return QGuiApplication::palette().color(QPalette::Base);
    case clNone:
        return Qt::transparent;
    }
    return Qt::black;
}

namespace {

// Whether `name` is an installed family, or one of Qt's own substitutions. The user's font
// configuration may map a missing name to some face, but for a list of families Qt draws with
// the next installed family of the list, not with that face, so only what is installed counts
// here. The list of families is made afresh on each question and fonts are asked for all the
// time, so the answers are kept until the application's fonts change. Without a GUI
// application no fonts are known, and every family counts as found.
bool qtFindsFamily(const QString &name)
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (application == nullptr) {
        return true;
    }
    static QHash<QString, bool> answers;
    static QPointer<QGuiApplication> answeredFor;
    if (answeredFor != application) {
        answers.clear();
        answeredFor = application;
        QObject::connect(application, &QGuiApplication::fontDatabaseChanged, application, [] { answers.clear(); });
    }
    auto answer = answers.constFind(name);
    if (answer == answers.cend()) {
        // Not QFontDatabase::hasFamily(): it runs the whole of fontconfig's substitution for
        // the name first, nearly a million instructions, to resolve a mapping Qt then ignores.
        answer = answers.insert(name, !QFont::substitutes(name).isEmpty()
                                          || QFontDatabase::families().contains(name, Qt::CaseInsensitive));
    }
    return *answer;
}

} // namespace

QStringList fontFamilies(const QString &name)
{
    // fontconfig's own aliases for these, written out because a family list skips them.
    static const QList<QPair<QStringList, QString>> standIns{
        {{QStringLiteral("Arial"), QStringLiteral("Helvetica")}, QStringLiteral("Liberation Sans")},
        {{QStringLiteral("Times New Roman"), QStringLiteral("Times")}, QStringLiteral("Liberation Serif")},
        {{QStringLiteral("Courier New"), QStringLiteral("Courier")}, QStringLiteral("Liberation Mono")},
    };
    QStringList families{name};
    for (const auto &[names, standIn] : standIns) {
        if (names.contains(name, Qt::CaseInsensitive)) {
            families.append(standIn);
        }
    }
    // What fontconfig picks for a missing face under the C locale, so that English windows keep
    // their look; then the faces of the languages' scripts (the program's names are Chinese).
    for (const QString &fallback : QStringList{QStringLiteral("DejaVu Sans")} + i18n::languageFonts()) {
        if (!families.contains(fallback, Qt::CaseInsensitive)) {
            families.append(fallback);
        }
    }
    if (families.size() > 1 && !qtFindsFamily(name) && qtFindsFamily(families.at(1))) {
        // For a family it cannot find, Qt sorts every installed face with fontconfig and then
        // takes the next family of the list all the same, since that one is there: the same
        // faces are drawn without the sort, about a twelfth of the instructions the start-up ran
        // before its first paint (the windows' own family is missing on most desktops).
        families.removeFirst();
    }
    return families;
}

QFont withFixedFallbacks(QFont font)
{
    font.setFamilies(fontFamilies(font.family()));
    return font;
}

} // namespace Graphics

int TFont::size() const
{
    return int(std::lround(pointSizeF()));
}

void TFont::setSize(int points)
{
    m_height = -int(std::lround(points * double(DesignPixelsPerInch) / 72.0));
    emit changed();
}

qreal TFont::pointSizeF() const
{
    return std::abs(m_height) * 72.0 / DesignPixelsPerInch;
}

QFont TFont::toQFont() const
{
    QFont font;
    font.setFamilies(Graphics::fontFamilies(m_name));
    font.setPointSizeF(pointSizeF());
    font.setBold(m_style.testFlag(Graphics::fsBold));
    font.setItalic(m_style.testFlag(Graphics::fsItalic));
    font.setUnderline(m_style.testFlag(Graphics::fsUnderline));
    font.setStrikeOut(m_style.testFlag(Graphics::fsStrikeOut));
    return font;
}

void TFont::assign(const TFont &other)
{
    m_name = other.m_name;
    m_height = other.m_height;
    m_charset = other.m_charset;
    m_color = other.m_color;
    m_style = other.m_style;
    emit changed();
}
