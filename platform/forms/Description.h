#pragma once

#include "Exception.h"

namespace db {
class Session;
}

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <QWidget>

#include <functional>
#include <type_traits>

// The stored description of a window: one line per component and per setting, in order.
//
//   # a comment
//   Form1 : TForm1                        the window itself, always first
//   Form1.Caption = "Form1"               a setting: string, number, name, [set], (list)
//   DataSource1 : TDataSource             a component, owned by the window
//   DataSource1.DataSet = Table2          a link to another component, by name
//   DBGrid1.Columns[2].Width = 150        an item of a collection (counting from 1)
//   QuickRep1.Page.Values = (100, 2970)   a setting of a sub-object
//   Button1.OnClick = Button1Click        an event bound to a handler of the window
//
// Components are made in the order they are declared; settings are applied in file order once
// all components exist, so links may name components declared later.
namespace forms {

struct DescriptionValue {
    enum Kind { String, Integer, Real, Name, Set, List };
    Kind kind = String;
    QString text;                 // String, Name (and the source text of numbers)
    qint64 integer = 0;
    double real = 0;
    QStringList names;            // Set
    QList<DescriptionValue> items; // List
};

struct DescriptionLine {
    enum Kind { Component, Setting };
    Kind kind = Component;
    int line = 0;
    QString component;            // the component's name
    QString className;            // Component
    QStringList path;             // Setting: "Columns[2]", "Width"
    DescriptionValue value;       // Setting
};

struct Description {
    QString fileName;
    QList<DescriptionLine> lines;
};

// Raises EComponentError naming the file and line on any syntax error.
Description parseDescription(const QByteArray &text, const QString &fileName);

// Which classes a description may name. A factory makes a component owned by the window.
class ClassRegistry {
public:
    using Factory = std::function<QObject *(QObject *owner)>;
    static ClassRegistry &instance();

    template <class T>
    void add()
    {
        add(QString::fromLatin1(T::staticMetaObject.className()), [](QObject *owner) -> QObject * {
            if constexpr (std::is_base_of_v<QWidget, T>) {
                return new T(static_cast<QWidget *>(owner));
            } else {
                return new T(owner);
            }
        });
    }
    void add(const QString &className, Factory factory);
    const Factory *find(const QString &className) const;

private:
    QHash<QString, Factory> m_factories;
};

// Builds the components of `window` from the description: makes each (the window's own line
// only checks the class), applies every setting, binds events to the window's handlers, then
// calls loaded() on each component that has it (tables open there). Every error is an
// EComponentError naming the window, the component and the property, with file and line.
// Tables made from the description resolve their aliases through `session` (borrowed).
void applyDescription(QObject *window, const Description &description, db::Session *session);

// Reads the description from a file or a Qt resource (":/ui/Unit1.form") and applies it.
void loadDescription(QObject *window, const QString &fileName, db::Session *session);

} // namespace forms
