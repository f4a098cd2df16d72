#pragma once

#include "Exception.h"
#include "Graphics.h"

#include <QString>
#include <QWidget>

// A top-level window built from a stored description. Subclasses (the program's windows) load
// their description in the constructor and declare their event handlers as
//   Q_INVOKABLE void Button1Click(QObject *Sender);
//
// Geometry is in design pixels: the descriptions are laid out at 96 pixels per inch, which is
// what Qt's device-independent pixels are, so Qt's high-DPI scaling maps them to the screen.
// Left and Top place the window's frame. Width and Height are the outer size, frame included:
// the client area is that size less the frame the window system reports; before the window is
// shown the frame is not known, so the outer size is applied again when it first shows.
// ClientWidth and ClientHeight set the client area exactly; the last of the two kinds set wins.
//
// Scaled with a PixelsPerInch other than 96 scales the window and its controls by
// 96/PixelsPerInch once the description is loaded, so a window designed at another density
// keeps its look; with Scaled off the design pixels are taken as they are. TextHeight is only
// kept (it is the font's line height at design time).
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ left WRITE setLeft)
    Q_PROPERTY(int Top READ top WRITE setTop)
    Q_PROPERTY(int Width READ outerWidth WRITE setOuterWidth)
    Q_PROPERTY(int Height READ outerHeight WRITE setOuterHeight)
    Q_PROPERTY(int ClientWidth READ clientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ clientHeight WRITE setClientHeight)
    Q_PROPERTY(Graphics::TColor Color READ color WRITE setColor)
    Q_PROPERTY(TFont *Font READ font)
    Q_PROPERTY(bool Scaled MEMBER m_scaled)
    Q_PROPERTY(int PixelsPerInch MEMBER m_pixelsPerInch)
    Q_PROPERTY(int TextHeight MEMBER m_textHeight)
    Q_PROPERTY(bool Visible READ designVisible WRITE setDesignVisible)

public:
    // A window has no parent widget: the application object owns it.
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    QString caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    int left() const { return frameGeometry().x(); }
    void setLeft(int left) { move(left, frameGeometry().y()); }
    int top() const { return frameGeometry().y(); }
    void setTop(int top) { move(frameGeometry().x(), top); }
    int outerWidth() const;
    void setOuterWidth(int width);
    int outerHeight() const;
    void setOuterHeight(int height);
    int clientWidth() const { return width(); }
    void setClientWidth(int width);
    int clientHeight() const { return height(); }
    void setClientHeight(int height);
    Graphics::TColor color() const { return m_color; }
    void setColor(Graphics::TColor color);
    // The window's font (owned by the window); the controls take it unless they set their own.
    // Hides QWidget::font(): use QWidget::font() for the Qt font.
    TFont *font() const { return m_font; }
    bool scaled() const { return m_scaled; }
    int pixelsPerInch() const { return m_pixelsPerInch; }
    int textHeight() const { return m_textHeight; }
    // Visible as a description sets it: the window shows when the program runs. Setting it
    // never shows a window before that.
    bool designVisible() const { return m_designVisible; }
    void setDesignVisible(bool visible) { m_designVisible = visible; }

    // Posts what is being edited in the window's data sets, after their views (a grid in any
    // window) have written what their editors hold: an untouched inserted row is dropped, other
    // edits are posted. Text a field refuses and errors of the post propagate.
    void postPendingEdits();
    // Throws away what is being edited in the window's grids and data sets.
    void discardPendingEdits();
    // For an end nobody can be asked about (a logout, a termination signal): posts what each of
    // the window's data sets is editing, as postPendingEdits() does, and throws away what
    // cannot be posted. Returns one sentence for each data set whose edit was lost, naming the
    // row, what was typed and why it was not saved; empty when everything was kept.
    QStringList postPendingEditsOrDiscard();

protected:
    // Applies the description in `file` (a path or a Qt resource) to this window, then the tab
    // order of its controls and the scaling. Errors are EComponentError naming the window.
    void loadDescription(const QString &file);

    // The component called `name` among the window's children, of class T. Raises
    // EComponentError naming the window and the component when it is missing or of another
    // class.
    template <class T>
    T *component(const char *name) const
    {
        QObject *found = findComponent(QString::fromUtf8(name));
        if (T *typed = qobject_cast<T *>(found)) {
            return typed;
        }
        throw EComponentError(componentMismatch(QString::fromUtf8(name), found,
                                                T::staticMetaObject.className()));
    }

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QObject *findComponent(const QString &name) const;
    QString componentMismatch(const QString &name, QObject *found, const char *expected) const;
    void applyTabOrder();
    void applyScaling();
    void applyOuterSize();

    Graphics::TColor m_color = Graphics::clBtnFace;
    TFont *m_font; // owned through the QObject tree
    bool m_scaled = true;
    int m_pixelsPerInch = TFont::DesignPixelsPerInch;
    int m_textHeight = 13;
    bool m_designVisible = false;
    // The outer size last asked for, re-applied once the frame is known; unset when the
    // client size was set last.
    QSize m_outerSize;
    bool m_shownOnce = false;
};
