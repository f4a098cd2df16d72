/*
 * Checks that the windows come up with the exact settings laid down for them. The tests call
 * start() first, because Form1 and Form2 are read directly afterwards. The main window is checked
 * mostly through its getters, the report window mostly through tables of property paths and
 * expected texts. For those, readPath() follows a path through the Qt properties to a value, and
 * text() turns that value into the form the table uses.
 */
#include "ProgramFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QMetaProperty>
#include <QTableView>
#include <QToolButton>

namespace {

// Reads "Component.Sub.Property" (with "Items[n]" for collection items) from a window.
QVariant readPath(QObject *window, const QString &path)
{
    // The first part names the window itself or a component at any depth below it, since findChild
    // searches recursively. "Form2.Left" starts at the window, "QRDBText1.Color" at the text
    // inside the band.
    const QStringList parts = path.split(u'.');
    QObject *object = parts.first() == window->objectName() ? window : window->findChild<QObject *>(parts.first());
    if (!object) {
        ADD_FAILURE() << "no component " << parts.first().toStdString();
        return {};
    }
    // Each part before the last must lead to another object, and the last one gives the result.
    // "QuickRep1.Functions[2].Name" goes from the report to the collection, on to its second item
    // and then to that item's Name.
    for (int i = 1; i < parts.size(); ++i) {
        QString name = parts[i];
        int index = -1;
        if (name.endsWith(u']')) {
            const qsizetype open = name.indexOf(u'[');
            // Paths count from 1 and item() from 0. In "Functions[2]" the bracket is at 9 and the
            // length is 12, so mid(10, 1) gives "2" and index becomes 1. As -1 stands for no
            // subscript, "[0]" would be taken as none.
            index = name.mid(open + 1, name.size() - open - 2).toInt() - 1;
            name = name.left(open);
        }
        // An unknown name gives an invalid QVariant, so a misspelt path is reported as a failure
        // and not compared as empty text.
        const QVariant value = object->property(name.toLatin1().constData());
        if (!value.isValid()) {
            ADD_FAILURE() << "no property " << path.toStdString();
            return {};
        }
        if (i + 1 == parts.size() && index < 0) {
            // Enumerations and sets read as the names a description writes.
            const QMetaProperty property =
                object->metaObject()->property(object->metaObject()->indexOfProperty(name.toLatin1().constData()));
            if (property.isEnumType()) {
                const QMetaEnum e = property.enumerator();
                // The variant holds the enumeration's own type, so its storage is read directly.
                // This relies on the type being as wide as an int.
                const int number = *static_cast<const int *>(value.constData());
                // A set can hold several names, which valueToKeys() joins with a bar, as in
                // "FirstPageHeader|LastPageFooter"; a plain enumeration gives one name, such as
                // "poPortrait".
                return QString::fromLatin1(e.isFlag() ? e.valueToKeys(number) : QByteArray(e.valueToKey(number)));
            }
            return value;
        }
        object = value.value<QObject *>();
        if (index >= 0) {
            object = qobject_cast<TCollection *>(object)->item(index);
        }
        // Null when the property holds no object or the collection has no such item; going on
        // would dereference it in the next round.
        if (!object) {
            ADD_FAILURE() << "nothing at " << path.toStdString();
            return {};
        }
    }
    // Reached when the path ends at an object, by a lone component name or a final subscript; the
    // caller gets an invalid QVariant.
    return {};
}

// Brings a value from readPath() into the one text form that the expected values are written in.
QString text(const QVariant &value)
{
    // QVariant has no text of its own for a list of doubles, so the numbers are joined with
    // commas, as in "100,2970,100,2100,100,100,0".
    if (value.metaType() == QMetaType::fromType<QList<double>>()) {
        QStringList numbers;
        for (double d : value.value<QList<double>>()) {
            numbers.append(QString::number(d));
        }
        return numbers.join(u',');
    }
    if (value.metaType().flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        return object ? object->objectName() : QStringLiteral("<none>");
    }
    return value.toString();
}

// Both texts are UTF-8, since some expected values are Chinese.
struct Setting {
    const char *path;
    const char *expected;
};

class WindowSettings : public ProgramFixture {};

TEST_F(WindowSettings, TheMainWindowHasItsCaptionPlaceSizeColourAndFont)
{
    start({});
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(Form1->left(), 192);
    EXPECT_EQ(Form1->top(), 107);
    EXPECT_EQ(Form1->outerWidth(), 699);
    EXPECT_EQ(Form1->outerHeight(), 512);
    // Compared with the application's palette and not with fixed numbers, because the button
    // colour depends on the platform style.
    EXPECT_EQ(Form1->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(Form1->font()->name(), QStringLiteral("MS Sans Serif"));
    // Points, not pixels: 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67, rounded to 11,
    // which agrees with the Font.Height of -11 that the report window is expected to have.
    EXPECT_EQ(Form1->font()->size(), 8);
    EXPECT_EQ(Form1->pixelsPerInch(), 96);
    EXPECT_EQ(Form1->textHeight(), 13);
}

TEST_F(WindowSettings, TheMainWindowsControlsStandWhereTheyWereLaidOutInTabOrder)
{
    start({});
    // The rectangles are left, top, width and height within the parent, so they mean what they say
    // only while Form1 is the direct parent, which the loop checks as well.
    struct Control {
        QWidget *widget;
        QRect geometry;
        int tabOrder;
    } controls[] = {
        {Form1->DBGrid1, {96, 80, 561, 305}, 0},
        {Form1->DBNavigator1, {88, 408, 550, 33}, 1},
        {Form1->Button1, {8, 272, 75, 25}, 2},
        {Form1->Button2, {8, 336, 75, 25}, 3},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.widget->parentWidget(), Form1);
        EXPECT_EQ(c.widget->geometry(), c.geometry);
        EXPECT_EQ(c.widget->property("TabOrder").toInt(), c.tabOrder);
    }
    EXPECT_EQ(Form1->Button1->text(), QStringLiteral("打印预览"));
    EXPECT_EQ(Form1->Button2->text(), QStringLiteral("打印"));
    // Only the preview button has a handler; the print button is expected to have none.
    EXPECT_TRUE(bool(Form1->Button1->onClick()));
    EXPECT_FALSE(bool(Form1->Button2->onClick()));
    // Grid and navigator both reach Table2 through DataSource1, so they share one current row;
    // tying either to another source would break that.
    EXPECT_EQ(Form1->DataSource1->dataSet(), Form1->Table2);
    EXPECT_EQ(Form1->DBGrid1->dataSource(), Form1->DataSource1);
    EXPECT_EQ(Form1->DBNavigator1->dataSource(), Form1->DataSource1);
    EXPECT_EQ(Form1->DBNavigator1->findChildren<QToolButton *>().size(), 10);
    EXPECT_TRUE(Form1->Table2->active());
    EXPECT_EQ(Form1->Table2->databaseName(), QStringLiteral("报表"));
    EXPECT_EQ(Form1->Table2->tableName(), QStringLiteral("item"));
    EXPECT_FALSE(Form1->Table2->cachedUpdates());
}

TEST_F(WindowSettings, TheGridShowsTheSixColumnsTitledAndSized)
{
    start({});
    // Accepts a grid that contains a table view as well as one that is itself a table view;
    // findChild() does not consider the object it is called on.
    auto *view = Form1->DBGrid1->findChild<QTableView *>();
    if (!view) {
        view = qobject_cast<QTableView *>(Form1->DBGrid1);
    }
    ASSERT_NE(view, nullptr);
    const struct {
        const char *title;
        int width; // 0: the default for the field
        const char *imeMode;
    } columns[] = {
        {"ID", 0, "imDontCare"}, {"项目", 150, "imDontCare"}, {"com", 100, "imDontCare"},
        {"line", 100, "imDontCare"}, {"内容", 150, "imDontCare"}, {"是否打印", 50, "imAlpha"},
    };
    ASSERT_EQ(view->model()->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(columns[i].title);
        EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(), QString::fromUtf8(columns[i].title));
        // The default width depends on the field and the font, so for ID it is enough that the
        // column is visible.
        if (columns[i].width > 0) {
            EXPECT_EQ(view->horizontalHeader()->sectionSize(i), columns[i].width);
        } else {
            EXPECT_GT(view->horizontalHeader()->sectionSize(i), 0);
        }
        // The path counts columns from 1, hence i + 1: the last round, with i = 5, reads
        // Columns[6] and expects imAlpha.
        EXPECT_EQ(text(readPath(Form1, QStringLiteral("DBGrid1.Columns[%1].ImeMode").arg(i + 1))),
                  QString::fromLatin1(columns[i].imeMode));
    }
}

TEST_F(WindowSettings, TheReportWindowHoldsTheReportTemplateAsStored)
{
    start({});
    // The numbers hang together, so a change to one usually calls for others. Lengths under Page
    // and Size are tenths of a millimetre, and pixels are at 96 per inch: the page width 2100 * 96
    // / 254 gives 794 and the margin of 100 gives 38, which leaves 794 - 2 * 38 = 718 for the
    // band. Back the other way, the band's height of 299 pixels is 299 * 254 / 96 =
    // 791.104166666667.
    const Setting settings[] = {
        {"Form2.Caption", "Form2"},
        {"Form2.Left", "192"},
        {"Form2.Top", "107"},
        {"Form2.Width", "813"},
        {"Form2.Height", "607"},
        {"Form2.Color", "clBtnFace"},
        {"Form2.Font.Name", "MS Sans Serif"},
        {"Form2.Font.Height", "-11"},
        {"Form2.Scaled", "false"},
        {"Form2.PixelsPerInch", "96"},
        {"Form2.TextHeight", "13"},
        {"QuickRep1.Left", "136"},
        {"QuickRep1.Top", "40"},
        {"QuickRep1.Width", "794"},
        {"QuickRep1.Height", "1123"},
        {"QuickRep1.DataSet", "<none>"},
        {"QuickRep1.Font.Name", "Arial"},
        {"QuickRep1.Font.Height", "-13"},
        {"QuickRep1.Font.Color", "clWindowText"},
        {"QuickRep1.Frame.Color", "clBlack"},
        {"QuickRep1.Frame.DrawTop", "false"},
        {"QuickRep1.Frame.DrawBottom", "false"},
        {"QuickRep1.Frame.DrawLeft", "false"},
        {"QuickRep1.Frame.DrawRight", "false"},
        {"QuickRep1.Functions[1].Name", "PAGENUMBER"},
        {"QuickRep1.Functions[1].Expression", "0"},
        {"QuickRep1.Functions[2].Name", "COLUMNNUMBER"},
        {"QuickRep1.Functions[2].Expression", "0"},
        {"QuickRep1.Functions[3].Name", "REPORTTITLE"},
        {"QuickRep1.Functions[3].Expression", "''"},
        {"QuickRep1.Options", "FirstPageHeader|LastPageFooter"},
        {"QuickRep1.Page.Columns", "1"},
        {"QuickRep1.Page.Orientation", "poPortrait"},
        {"QuickRep1.Page.PaperSize", "A4"},
        {"QuickRep1.Page.Values", "100,2970,100,2100,100,100,0"},
        {"QuickRep1.Page.Length", "2970"},
        {"QuickRep1.Page.Width", "2100"},
        {"QuickRep1.PrinterSettings.Copies", "1"},
        {"QuickRep1.PrinterSettings.Duplex", "false"},
        {"QuickRep1.PrinterSettings.FirstPage", "0"},
        {"QuickRep1.PrinterSettings.LastPage", "0"},
        {"QuickRep1.PrinterSettings.OutputBin", "Auto"},
        {"QuickRep1.PrintIfEmpty", "true"},
        {"QuickRep1.SnapToGrid", "true"},
        {"QuickRep1.Units", "MM"},
        {"QuickRep1.Zoom", "100"},
        {"QRBand1.Parent", "QuickRep1"},
        {"QRBand1.BandType", "rbTitle"},
        {"QRBand1.Left", "38"},
        {"QRBand1.Top", "38"},
        {"QRBand1.Width", "718"},
        {"QRBand1.Height", "299"},
        {"QRBand1.Size.Height", "791.104166666667"},
        {"QRBand1.Size.Width", "1899.70833333333"},
        {"QRBand1.Color", "clWhite"},
        {"QRBand1.Frame.Color", "clBlack"},
        {"QRBand1.Frame.DrawTop", "false"},
        {"QRBand1.ForceNewPage", "true"},
        {"QRBand1.ForceNewColumn", "false"},
        {"QRBand1.AlignToBottom", "false"},
        {"QRDBText1.Parent", "QRBand1"},
        {"QRDBText1.DataSet", "Table1"},
        {"QRDBText1.DataField", "项目"},
        {"QRDBText1.Size.Height", "44.9791666666667"},
        {"QRDBText1.Size.Left", "105.833333333333"},
        {"QRDBText1.Size.Top", "169.333333333333"},
        {"QRDBText1.Size.Width", "71.4375"},
        {"QRDBText1.Alignment", "taLeftJustify"},
        {"QRDBText1.AlignToBand", "false"},
        {"QRDBText1.AutoSize", "true"},
        {"QRDBText1.AutoStretch", "false"},
        {"QRDBText1.WordWrap", "true"},
        {"QRDBText1.Color", "clWhite"},
        {"QRDBText1.Transparent", "false"},
        {"QRDBText1.Frame.DrawLeft", "false"},
        {"QRDBText1.Font.Size", "10"},
        {"QRDBText1.Font.Name", "Arial"},
        {"Table1.DatabaseName", "报表"},
        {"Table1.TableName", "item"},
        {"Table1.CachedUpdates", "true"},
        {"Table1.Active", "true"},
        {"Table1.IndexDefs[1].Name", "PrimaryKey"},
        {"Table1.IndexDefs[1].Fields", "ID"},
        {"Table1.IndexDefs[1].Options", "ixPrimary|ixUnique"},
    };
    for (const Setting &s : settings) {
        // A mismatch does not stop the loop, so one run lists every setting that differs, each
        // with its path.
        EXPECT_EQ(text(readPath(Form2, QString::fromUtf8(s.path))), QString::fromUtf8(s.expected)) << s.path;
    }
}

// Two orders are at stake: the definitions follow the table's columns and begin with ID, while the
// field objects begin with 项目 and have ID fourth.
TEST_F(WindowSettings, TheReportViewStoresTheTablesDefinitionsAndItsFieldObjectsInOrder)
{
    start({});
    const struct {
        const char *name;
        const char *type;
        int size;
        bool required;
    } defs[] = {
        {"ID", "ftAutoInc", 0, false},  {"项目", "ftString", 50, false}, {"com", "ftInteger", 0, false},
        {"line", "ftInteger", 0, false}, {"内容", "ftString", 50, false}, {"是否打印", "ftBoolean", 0, true},
    };
    auto *fieldDefs = Form2->Table1->fieldDefs();
    ASSERT_EQ(fieldDefs->count(), 6);
    for (int i = 0; i < 6; ++i) {
        const QString item = QStringLiteral("Table1.FieldDefs[%1].").arg(i + 1);
        EXPECT_EQ(text(readPath(Form2, item + QStringLiteral("Name"))), QString::fromUtf8(defs[i].name));
        EXPECT_EQ(text(readPath(Form2, item + QStringLiteral("DataType"))), QString::fromLatin1(defs[i].type));
        EXPECT_EQ(readPath(Form2, item + QStringLiteral("Size")).toInt(), defs[i].size);
        EXPECT_EQ(readPath(Form2, item + QStringLiteral("Required")).toBool(), defs[i].required);
    }

    // The view's field list is its persistent field objects, in their declared order.
    const QList<TField *> expected = {Form2->Table1BDEDesigner, Form2->Table1com, Form2->Table1line,
                                      Form2->Table1ID, Form2->Table1BDEDesigner2, Form2->Table1BDEDesigner3};
    // Compares pointers, so fields created afresh with the same names would not pass.
    EXPECT_EQ(Form2->Table1->fields(), expected);
    // Ties each object to its field, which the object names do not reveal: Table1BDEDesigner is
    // 项目, Table1BDEDesigner2 is 内容 and Table1BDEDesigner3 is 是否打印.
    const char *names[] = {"项目", "com", "line", "ID", "内容", "是否打印"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i]->fieldName(), QString::fromUtf8(names[i]));
        EXPECT_EQ(expected[i]->dataSet(), Form2->Table1);
    }
    EXPECT_EQ(Form2->Table1BDEDesigner->size(), 50);
    EXPECT_EQ(Form2->Table1BDEDesigner2->size(), 50);
    EXPECT_TRUE(Form2->Table1BDEDesigner3->required());
    EXPECT_TRUE(Form2->m1.isNull());
    // The report window exists from start-up on, but must not appear on the screen by itself.
    EXPECT_FALSE(Form2->isVisible());
}

} // namespace
