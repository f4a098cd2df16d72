#pragma once

#include "LayoutDatabase.h"
#include "LayoutRows.h"
#include "LayoutTable.h"
#include "RecordingDialogs.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"
#include "TApplication.h"
#include "TButton.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDataSource.h"
#include "TForm.h"
#include "TTable.h"
#include "TestDrivers.h"

#include <QDebug>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using testsupport::RecordingDialogs;
using testsupport::row;

// A window like the program's main window, built from a description: the layout table in a
// grid with a navigator and a button.
class TGridForm : public TForm {
    Q_OBJECT

public:
    TTable *Table2 = nullptr;
    TDataSource *DataSource1 = nullptr;
    TDBGrid *DBGrid1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    TButton *Button1 = nullptr;
    int clicks = 0;

    // The application makes its windows with no arguments: the fixture says which file.
    static QString descriptionFile;

    TGridForm()
    {
        loadDescription(descriptionFile);
        Table2 = component<TTable>("Table2");
        DataSource1 = component<TDataSource>("DataSource1");
        DBGrid1 = component<TDBGrid>("DBGrid1");
        DBNavigator1 = component<TDBNavigator>("DBNavigator1");
        Button1 = component<TButton>("Button1");
    }

    Q_INVOKABLE void Button1Click(QObject *) { ++clicks; }

    template <class T>
    T *lookUp(const char *name) const
    {
        return component<T>(name);
    }
};

inline QByteArray gridFormDescription()
{
    return QByteArrayLiteral(R"(Form1 : TGridForm
Form1.Left = 20
Form1.Top = 20
Form1.Width = 700
Form1.Height = 420
Form1.Caption = "Form1"
Form1.Color = clBtnFace
Form1.Font.Height = -11
Form1.Font.Name = "MS Sans Serif"
Form1.PixelsPerInch = 96
Form1.TextHeight = 13
DataSource1 : TDataSource
DataSource1.DataSet = Table2
Table2 : TTable
Table2.DatabaseName = "报表"
Table2.TableName = "item"
Table2.Active = True
DBGrid1 : TDBGrid
DBGrid1.Left = 8
DBGrid1.Top = 8
DBGrid1.Width = 680
DBGrid1.Height = 305
DBGrid1.DataSource = DataSource1
DBGrid1.TabOrder = 0
DBGrid1.Columns[1].FieldName = "ID"
DBGrid1.Columns[2].FieldName = "项目"
DBGrid1.Columns[2].Width = 150
DBGrid1.Columns[3].FieldName = "com"
DBGrid1.Columns[3].Width = 80
DBGrid1.Columns[4].FieldName = "line"
DBGrid1.Columns[4].Width = 80
DBGrid1.Columns[5].FieldName = "内容"
DBGrid1.Columns[5].Width = 150
DBGrid1.Columns[6].FieldName = "是否打印"
DBGrid1.Columns[6].ImeMode = imAlpha
DBGrid1.Columns[6].Width = 60
DBNavigator1 : TDBNavigator
DBNavigator1.Left = 8
DBNavigator1.Top = 330
DBNavigator1.Width = 400
DBNavigator1.Height = 30
DBNavigator1.DataSource = DataSource1
DBNavigator1.TabOrder = 1
Button1 : TButton
Button1.Left = 420
Button1.Top = 330
Button1.Width = 90
Button1.Height = 28
Button1.Caption = "打印预览"
Button1.TabOrder = 2
Button1.OnClick = Button1Click
)");
}

inline QString TGridForm::descriptionFile;

// A test's own database, application object and main-window-like form, shown and focused on
// the grid. Dialogs are answered by `dialogs`. The table is in a SQLite file, or on the test
// program's server for a GridFormDriverTest.
class GridFormTest : public ::testing::Test {
protected:
    virtual Driver driver() const { return Driver::Sqlite; }

    // `beforeForm` runs once the database is there, before the window opens its table.
    void openForm(const std::vector<LayoutRow> &rows, const std::function<void()> &beforeForm = {})
    {
        QString folder;
        if (driver() == Driver::Sqlite) {
            database = std::make_unique<testsupport::LayoutDatabase>(rows);
            application.setSession(database->session());
            folder = database->folder();
        } else {
            server = std::make_unique<testsupport::ServerLayoutDatabase>(testServer(), rows);
            application.setSession(server->session());
            folder = server->folder();
        }
        const QString path = folder + QStringLiteral("/Grid.form");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gridFormDescription());
        file.close();
        TGridForm::descriptionFile = path;
        if (beforeForm) {
            beforeForm();
        }
        application.CreateForm(form);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->DBGrid1->setFocus();
        QCoreApplication::processEvents();
    }

    TTable *table() const { return form->Table2; }
    TDBGrid *grid() const { return form->DBGrid1; }
    QTableView *view() const { return form->DBGrid1->view(); }

    // The grid column showing `field`.
    int column(const QString &field) const
    {
        const auto &columns = grid()->model()->columns();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].title == field) {
                return i;
            }
        }
        ADD_FAILURE() << "no column " << field.toStdString();
        return 0;
    }

    void selectCell(int row, const QString &field)
    {
        view()->setCurrentIndex(grid()->model()->index(row, column(field)));
    }

    // Types into the current cell as a user does: the first key opens the editor (or goes to
    // the one open). One key per character; a character outside the Basic Multilingual Plane
    // comes as one key, as an input method sends it.
    void type(const QString &text)
    {
        ASSERT_FALSE(text.isEmpty());
        qsizetype i = 0;
        auto nextCharacter = [&] {
            const qsizetype length =
                text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            i += length;
            return character;
        };
        QWidget *first = grid()->editor() ? static_cast<QWidget *>(grid()->editor()) : view();
        QTest::sendKeyEvent(QTest::Click, first, Qt::Key_unknown, nextCharacter(), Qt::NoModifier);
        ASSERT_NE(grid()->editor(), nullptr) << "typing did not open the editor";
        while (i < text.size()) {
            QTest::sendKeyEvent(QTest::Click, grid()->editor(), Qt::Key_unknown, nextCharacter(),
                                Qt::NoModifier);
        }
    }

    // Runs SQL with SQLite's own shell on the test's database, as another program writing the
    // file would (values our data sets refuse, such as text longer than the field).
    void sqliteShell(const QString &sql)
    {
        QProcess shell;
        shell.start(QStringLiteral(REPORTPAD_SQLITE3_SHELL), {database->databasePath(), sql});
        ASSERT_TRUE(shell.waitForFinished(10000)) << shell.errorString().toStdString();
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }

    // Goes along the current row with Tab or Shift+Tab to the column showing `field`, as a
    // user goes from cell to cell (each cell's editor opens on the way).
    void tabTo(const QString &field)
    {
        const int wanted = column(field);
        for (int i = 0; i < 8 && grid()->selectedColumn() != wanted; ++i) {
            press(grid()->selectedColumn() < wanted ? Qt::Key_Tab : Qt::Key_Backtab);
        }
        ASSERT_EQ(grid()->selectedColumn(), wanted) << "Tab did not reach " << field.toStdString();
    }

    // A key as the focused widget in the grid gets it (the editor when one is open).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = grid()->editor() ? static_cast<QWidget *>(grid()->editor()) : view();
        QTest::keyClick(target, key, modifiers);
    }

    // SQL on a connection of the test's own to whichever database holds the table: '?'
    // parameters, integers and booleans read as qlonglong.
    QList<QVariantList> query(const QString &sql, const QVariantList &binds = {}) const
    {
        return server ? server->query(sql, binds) : database->query(sql, binds);
    }
    void exec(const QString &sql, const QVariantList &binds = {}) const { query(sql, binds); }

    QList<QVariantList> stored() const
    {
        return query(QStringLiteral(
            "SELECT \"ID\", \"项目\", com, line, \"内容\", \"是否打印\" FROM item ORDER BY \"ID\""));
    }
    qlonglong storedCount() const
    {
        return query(QStringLiteral("SELECT COUNT(*) FROM item")).value(0).value(0).toLongLong();
    }
    // The value of `field` in the row with this ID, as stored.
    QVariant storedValue(const QString &field, qint64 id) const
    {
        return query(QStringLiteral("SELECT \"%1\" FROM item WHERE \"ID\" = ?").arg(field), {id}).value(0).value(0);
    }

    RecordingDialogs dialogs;
    forms::ScopedDialogs scopedDialogs{dialogs};
    std::unique_ptr<testsupport::LayoutDatabase> database;  // the SQLite file, or
    std::unique_ptr<testsupport::ServerLayoutDatabase> server;  // the server's database
    TApplication application;
    // The main window; owned by the application.
    TGridForm *form = nullptr;
};

// A GridFormTest over each driver.
class GridFormDriverTest : public GridFormTest, public ::testing::WithParamInterface<Driver> {
protected:
    Driver driver() const override { return GetParam(); }
};

inline std::string driverTestName(const ::testing::TestParamInfo<Driver> &info)
{
    return driverName(info.param);
}
