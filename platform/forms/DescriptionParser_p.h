#pragma once

// Internal to the class library, not for programs (they load a description through TForm):
// the reader of window descriptions, text to lines without touching any object, so that tests
// and fuzz targets can check it on its own. Its own CMake target, platform_forms_description.

#include "Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

} // namespace forms
