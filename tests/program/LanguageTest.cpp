// The program speaks the user's language: each layer's texts under the C locale (exactly the
// English the program always showed) and under Simplified Chinese, with the windows' own
// captions unchanged; and the windows' fonts do not follow the locale.
//
// The language is chosen in-process through QLocale's default, which is what the program
// reads; the tool runs as a separate process with LANG set, as a user starts it. ctest runs
// this program once in the C locale and once in each language's (the fonts' case needs those).

#include "ProgramFixture.h"

#include "AliasFile.h"
#include "ConflictBox.h"
#include "EDatabaseError.h"
#include "Keyring.h"
#include "PasswordBox.h"
#include "RunProgram.h"
#include "SqliteShell.h"
#include "Startup.h"
#include "StatusLine.h"
#include "TTable.h"
#include "Translations.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>

namespace {

// Keeps the preview window's title and tool texts, then closes it as a user would.
class WindowTextsHost : public reporting::WindowPreviewHost {
public:
    void show(TQRPreviewWindow &window) override
    {
        texts = window.windowTitle();
        for (QAction *action : window.findChild<QToolBar *>()->actions()) {
            if (!action->isSeparator() && !action->text().isEmpty()) {
                texts += QStringLiteral(" | ") + action->text();
            }
        }
    }
    void wait(TQRPreviewWindow &window) override
    {
        status = window.statusText();
        if (!saveTo.isEmpty()) {
            // At 100 %, zoomed in once and saved as PDF: the zoom shown, and the status bar's line.
            struct Answers : TQRPreviewWindow::Dialogs {
                QString path;
                QString chooseSaveFile(QWidget *, const QString &) override { return path; }
                void showError(QWidget *, const QString &message) override { ADD_FAILURE() << message.toStdString(); }
            } answers;
            answers.path = saveTo;
            window.setDialogs(&answers);
            window.actualSize();
            window.zoomIn();
            window.saveAsPdf();
            window.setDialogs(nullptr);
            zoomedAndSaved = window.findChild<QLabel *>(QStringLiteral("zoomLevel"))->text() + QStringLiteral(" | ")
                + window.savedText();
        }
        window.close();
    }
    QString saveTo;
    QString texts;
    QString status;
    QString zoomedAndSaved;
};

class Language;

struct Case {
    const char *locale;
    const char *action;
    std::function<QString(Language &)> act;
    const char *expected;
};

std::vector<LayoutRow> twoRows()
{
    LayoutRow first;
    first.item = QStringLiteral("内容");
    first.com = 20;
    first.content = QStringLiteral("标题");
    LayoutRow second = first;
    second.com = 40;
    return {first, second};
}

class Language : public ProgramFixture, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale))); }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        QLocale::setDefault(QLocale::system());
    }

public:
    using ProgramFixture::dialogs;
    using ProgramFixture::start;
    using ProgramFixture::database;

    QToolButton *navigatorButton(const char *name)
    {
        return Form1->DBNavigator1->findChild<QToolButton *>(QString::fromLatin1(name));
    }

    RecordingDialogs lastChance;
};

QString lastQuestion(Language &test)
{
    return test.dialogs.questions.value(test.dialogs.questions.size() - 1).text;
}

// What each case reads, once per thing read; the table below runs them under each locale.
QString navigatorHint(Language &t, const char *button)
{
    t.start(twoRows());
    return t.navigatorButton(button)->toolTip();
}

QString deleteQuestion(Language &t)
{
    t.start(twoRows());
    t.navigatorButton("Delete")->click();
    return lastQuestion(t);
}

// The main window's status line over the test's own file, its folder written DIR.
QString statusLineOfAFile(Language &t)
{
    t.start(twoRows());
    return Form1->statusLine()->text().replace(t.database->folder(), QStringLiteral("DIR"));
}

// The status line's text for the other states a table can be in, once the program's
// translations are loaded. `location` is where a server alias's table lives (null: not open).
const char *const server = "host=/tmp/s port=5432";
std::function<QString(Language &)> statusLine(const char *location, bool lost, const char *refusal)
{
    return [=](Language &t) {
        t.start(twoRows());
        TableStatus status;
        status.table = QStringLiteral("item");
        if (location) {
            // The place as the engine words it in the user's language, with the test's server.
            status.location = QCoreApplication::translate("TTable", "server alias %1 (%2)")
                                  .arg(QStringLiteral("报表"), QString::fromUtf8(location));
        }
        status.connectionLost = lost;
        status.editRefusal = refusal ? QString::fromUtf8(refusal) : QString();
        return statusLineText(status);
    };
}

// The status line in its longest state, a server alias of two hosts with a lost connection and
// a refusal, as the window shows it: "whole" when every line of it fits in the window.
QString longestStatusLineShown(Language &t)
{
    t.start(twoRows());
    TableStatus status;
    status.table = QStringLiteral("item");
    status.location = QCoreApplication::translate("TTable", "server alias %1 (%2)")
                          .arg(QStringLiteral("报表"), QStringLiteral("host=db1.office.lan,db2.office.lan "
                                                                     "port=5432,5432 dbname=layouts user=clerk"));
    status.connectionLost = true;
    status.editRefusal = QCoreApplication::translate("TTable", "user '%1' may not change table '%2' in the database of alias '%3'")
                             .arg(QStringLiteral("clerk"), QStringLiteral("item"), QStringLiteral("报表"));
    QLabel *line = Form1->statusLine();
    line->setText(statusLineText(status));
    // A label that does not wrap is as wide as its text and one line high.
    const QSize needed = line->hasHeightForWidth() ? QSize(line->width(), line->heightForWidth(line->width()))
                                                   : line->sizeHint();
    if (needed.width() > line->width() || needed.height() > line->height()
        || line->geometry().bottom() >= Form1->height()) {
        return QStringLiteral("cut: needs %1 by %2 px, has %3 by %4 px from %5 in a window %6 px high")
            .arg(needed.width())
            .arg(needed.height())
            .arg(line->width())
            .arg(line->height())
            .arg(line->y())
            .arg(Form1->height());
    }
    return QStringLiteral("whole");
}

// The database engine, through the application's error box: a new row without the value the
// table requires.
QString requiredFieldRefused(Language &t)
{
    t.start(twoRows());
    t.navigatorButton("Insert")->click();
    t.navigatorButton("Post")->click();
    return t.dialogs.errors.value(0).text;
}

// The report engine's window for these rows: its texts, or its status line.
QString previewOf(Language &t, const std::vector<LayoutRow> &rows, QString WindowTextsHost::*text)
{
    t.start(rows);
    WindowTextsHost host;
    Form2->QuickRep1->setPreviewHost(&host);
    Form1->Button1->click();
    return host.*text;
}

QString previewWindowTexts(Language &t)
{
    return previewOf(t, twoRows(), &WindowTextsHost::texts);
}

// The preview's status line, which the program words: a row whose 项目 names no field.
QString previewStatus(Language &t)
{
    std::vector<LayoutRow> rows = twoRows();
    rows.back().item = QStringLiteral("无此字段");
    return previewOf(t, rows, &WindowTextsHost::status);
}

// Two rows the layout check names: the list between them takes the language's separator.
QString previewStatusOfTwoRows(Language &t)
{
    std::vector<LayoutRow> rows = twoRows();
    rows.front().item = QStringLiteral("无此字段");
    rows.back().item = QStringLiteral("也无此字段");
    return previewOf(t, rows, &WindowTextsHost::status);
}

// The preview zoomed in from 100 % and saved as PDF into the test's folder, written DIR.
QString previewZoomedAndSaved(Language &t)
{
    t.start(twoRows());
    WindowTextsHost host;
    host.saveTo = t.database->folder() + QStringLiteral("/报表.pdf");
    Form2->QuickRep1->setPreviewHost(&host);
    Form1->Button1->click();
    return host.zoomedAndSaved.replace(t.database->folder(), QStringLiteral("DIR"));
}

// The windows' own captions are the program's, in every language.
QString ownCaptions(Language &t)
{
    t.start(twoRows());
    return Form1->windowTitle() + u'|' + Form1->Button1->text();
}

// Qt's own buttons, from Qt's translations.
QString qtYesButton(Language &t)
{
    t.start(twoRows());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
    return box.button(QDialogButtonBox::Yes)->text();
}

// A text Qt's own catalogue lacks, which ours supplies: the file dialog's type of a folder.
QString qtFolderType(Language &t)
{
    t.start(twoRows());
    return QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath()));
}

// What the program's end names on stderr when another user changed the row being edited: the
// typing is dropped then, so nothing may say it is kept.
QString editLostAtTheEnd(Language &t)
{
    t.start(twoRows());
    Form1->Table2->first();
    Form1->Table2->edit();
    Form1->Table2->fieldByName(QStringLiteral("com"))->setValue(77);
    testsupport::runSqliteShell(t.database->databasePath(), QStringLiteral("UPDATE item SET com = 5 WHERE ID = 1"));
    return Form1->postPendingEditsOrDiscard().join(u'\n');
}

// The conflict box after a post (or, with `deleting`, a delete) another program's change or
// deletion refused: its text, column titles and buttons (each list by the buttons' roles).
QString conflictBoxTexts(Language &t, const char *otherProgram, bool deleting)
{
    t.start(twoRows());
    Form1->Table2->first();
    if (!deleting) {
        Form1->Table2->edit();
        Form1->Table2->fieldByName(QStringLiteral("com"))->setValue(77);
    }
    testsupport::runSqliteShell(t.database->databasePath(), QString::fromUtf8(otherProgram));
    t.navigatorButton(deleting ? "Delete" : "Post")->click();
    if (t.dialogs.conflicts.size() != 1) {
        return QStringLiteral("no box: ") + t.dialogs.takeErrors();
    }
    forms::ConflictBox box(t.dialogs.conflicts.front());
    QStringList parts; // the caption is the program's name, the same in every language
    for (const QLabel *label : box.findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            parts.append(label->text());
        }
    }
    const auto *table = box.findChild<QTableWidget *>();
    QStringList titles;
    for (int column = 0; column < table->columnCount(); ++column) {
        titles.append(table->horizontalHeaderItem(column)->text());
    }
    parts.append(titles.join(QStringLiteral(" | ")));
    QStringList buttons;
    for (const QAbstractButton *button : box.findChild<QDialogButtonBox *>()->buttons()) {
        buttons.append(button->text());
    }
    parts.append(buttons.join(QStringLiteral(" | ")));
    return parts.join(u'\n');
}

const auto changedConflict = [](Language &t) {
    return conflictBoxTexts(t, "UPDATE item SET \"内容\" = '他人' WHERE ID = 1", false);
};
const auto deletedConflict = [](Language &t) { return conflictBoxTexts(t, "DELETE FROM item WHERE ID = 1", false); };
const auto deleteConflict = [](Language &t) {
    return conflictBoxTexts(t, "UPDATE item SET \"内容\" = '他人' WHERE ID = 1", true);
};

// The password box's note where no keyring service runs (the tests reach none), which the
// keyring itself words.
QString passwordBoxWithoutKeyring(Language &t)
{
    t.start(twoRows());
    db::PasswordRequest request;
    request.alias = QStringLiteral("报表");
    request.host = QStringLiteral("db1");
    request.port = QStringLiteral("5432");
    request.user = QStringLiteral("clerk");
    try {
        db::Keyring::lookup({request.alias, request.host, request.port, request.user});
        return QStringLiteral("a keyring answered");
    } catch (const db::Keyring::Unavailable &error) {
        request.keyringProblem = error.message();
    }
    forms::PasswordBox box(request, QStringLiteral("reportpad"));
    return box.findChild<QLabel *>(QStringLiteral("keyringNote"))->text();
}

const auto deleteHint = [](Language &t) { return navigatorHint(t, "Delete"); };

const Case cases[] = {
    {"C", "NavigatorHint", deleteHint, "Delete record"},
    {"zh_CN", "NavigatorHint", deleteHint, "删除记录"},
    {"zh_SG", "NavigatorHint", [](Language &t) { return navigatorHint(t, "Post"); }, "保存编辑"},
    {"zh_TW", "NavigatorHint", deleteHint, "Delete record"},
    {"de_DE", "NavigatorHint", deleteHint, "Delete record"},
    {"C", "DeleteQuestion", deleteQuestion, "Delete the row with ID 1 (项目 “内容”)?"},
    {"zh_CN", "DeleteQuestion", deleteQuestion, "删除 ID 为 1 的记录（项目“内容”）？"},
    {"C", "StatusLineOfAFile", statusLineOfAFile,
     "Table item in file DIR/报表.sqlite. Changes by other programs show as they are made."},
    {"zh_CN", "StatusLineOfAFile", statusLineOfAFile, "表 item 位于文件 DIR/报表.sqlite。其他程序的更改会自动显示。"},
    {"C", "StatusLineOfAServer", statusLine(server, false, nullptr),
     "Table item in server alias 报表 (host=/tmp/s port=5432). Changes by other programs show as they are made."},
    {"zh_CN", "StatusLineOfAServer", statusLine(server, false, nullptr),
     "表 item 位于服务器别名 报表（host=/tmp/s port=5432）。其他程序的更改会自动显示。"},
    {"C", "StatusLineConnectionLost", statusLine(server, true, nullptr),
     "Table item in server alias 报表 (host=/tmp/s port=5432). The connection to the server is lost: changes by "
     "other programs do not show until it is back, and the program connects again by itself."},
    {"zh_CN", "StatusLineConnectionLost", statusLine(server, true, nullptr),
     "表 item 位于服务器别名 报表（host=/tmp/s port=5432）。与服务器的连接已断开：连接恢复之前，其他程序的更改不会显示；程序会自动重新连接。"},
    {"C", "StatusLineRoleWithoutUpdate", statusLine(server, false, "user 'clerk' may not change table 'item'"),
     "Table item in server alias 报表 (host=/tmp/s port=5432). Changes by other programs show as they are made. "
     "The rows cannot be changed: user 'clerk' may not change table 'item'."},
    {"zh_CN", "StatusLineRoleWithoutUpdate", statusLine(server, false, "用户“clerk”无权修改表“item”"),
     "表 item 位于服务器别名 报表（host=/tmp/s port=5432）。其他程序的更改会自动显示。不能修改记录：用户“clerk”无权修改表“item”。"},
    {"C", "LongestStatusLine", longestStatusLineShown, "whole"},
    {"zh_CN", "LongestStatusLine", longestStatusLineShown, "whole"},
    {"C", "StatusLineNotOpen", statusLine(nullptr, false, nullptr), "Table item is not open."},
    {"zh_CN", "StatusLineNotOpen", statusLine(nullptr, false, nullptr), "表 item 未打开。"},
    {"C", "RequiredFieldRefused", requiredFieldRefused, "Field '是否打印' must have a value."},
    {"zh_CN", "RequiredFieldRefused", requiredFieldRefused, "字段“是否打印”必须有值。"},
    {"C", "PreviewWindow", previewWindowTexts,
     "Print preview | Fit page | Fit width | 100 % | Zoom in | Zoom out | First page | Prior page | Next page | "
     "Last page | Print... | Save as PDF... | Close"},
    {"zh_CN", "PreviewWindow", previewWindowTexts,
     "打印预览 | 整页 | 适合宽度 | 100% | 放大 | 缩小 | 第一页 | 上一页 | 下一页 | 最后一页 | 打印... | 另存为 PDF... | 关闭"},
    {"C", "PreviewStatus", previewStatus, "1 row prints nothing: 项目 '无此字段' (ID 2)"},
    {"zh_CN", "PreviewStatus", previewStatus, "1 条记录不打印任何内容：项目“无此字段”（ID 2）"},
    {"C", "PreviewStatusOfTwoRows", previewStatusOfTwoRows,
     "2 rows print nothing: 项目 '无此字段' (ID 1), 项目 '也无此字段' (ID 2)"},
    {"zh_CN", "PreviewStatusOfTwoRows", previewStatusOfTwoRows,
     "2 条记录不打印任何内容：项目“无此字段”（ID 1）、项目“也无此字段”（ID 2）"},
    {"C", "PreviewZoomedAndSaved", previewZoomedAndSaved, "125 % | Saved as DIR/报表.pdf"},
    {"zh_CN", "PreviewZoomedAndSaved", previewZoomedAndSaved, "125% | 已保存为 DIR/报表.pdf"},
    {"C", "OwnCaptions", ownCaptions, "Form1|打印预览"},
    {"zh_CN", "OwnCaptions", ownCaptions, "Form1|打印预览"},
    {"C", "EditLostAtTheEnd", editLostAtTheEnd,
     "The changes to the row with ID 1 of Table2 were not saved: The row with ID 1 was changed by another user "
     "since it was read. What was typed: com 77"},
    {"zh_CN", "EditLostAtTheEnd", editLostAtTheEnd,
     "Table2 中 ID 为 1 的记录的更改未保存：ID 为 1 的记录在读取后已被其他用户更改。输入的内容：com 77"},
    {"C", "PasswordBoxWithoutKeyring", passwordBoxWithoutKeyring,
     "The password cannot be remembered: no keyring service runs on this desktop. It is used for this session only."},
    {"zh_CN", "PasswordBoxWithoutKeyring", passwordBoxWithoutKeyring,
     "无法记住密码：此桌面上没有运行密钥环服务。密码只在本次运行中使用。"},
    {"C", "ConflictBoxChanged", changedConflict,
     "The row with ID 1 was changed by another user since it was read; your changes are kept in the editor.\n\n"
     "Below is the row as it is stored now beside the row as you have it. Which do you want to keep?\n"
     "Field | Stored now | Yours\nKeep mine | Go on editing | Take theirs | Save mine as a new row"},
    {"zh_CN", "ConflictBoxChanged", changedConflict,
     "ID 为 1 的记录在读取后已被其他用户更改；您的更改仍保留在编辑器中。\n\n"
     "下面并列显示该记录现在存储的内容和您编辑的内容。要保留哪一个？\n"
     "字段 | 现在存储的 | 您的\n保留我的 | 继续编辑 | 采用对方的 | 把我的另存为新记录"},
    {"C", "ConflictBoxDeleted", deletedConflict,
     "The row with ID 1 was deleted by another user since it was read; your changes are kept in the editor.\n\n"
     "The row is no longer in the table. You can store what you typed as a new row.\n"
     "Field | Yours\nInsert mine as a new row | Go on editing | Discard my changes"},
    {"zh_CN", "ConflictBoxDeleted", deletedConflict,
     "ID 为 1 的记录在读取后已被其他用户删除；您的更改仍保留在编辑器中。\n\n"
     "该记录已不在表中。您可以把输入的内容存为一条新记录。\n"
     "字段 | 您的\n把我的存为新记录 | 继续编辑 | 放弃我的更改"},
    {"C", "ConflictBoxOfADelete", deleteConflict,
     "The row with ID 1 was changed by another user since it was read; it was not deleted.\n\n"
     "Below is the row as it is stored now beside the row as you read it. Delete it anyway?\n"
     "Field | Stored now | As you read it\nKeep the row | Delete it anyway"},
    {"zh_CN", "ConflictBoxOfADelete", deleteConflict,
     "ID 为 1 的记录在读取后已被其他用户更改；该记录未删除。\n\n"
     "下面是当前存储的记录和您读取时的记录。仍要删除吗？\n"
     "字段 | 现在存储的 | 您读取时的\n保留记录 | 仍然删除"},
    {"C", "QtButton", qtYesButton, "&Yes"},
    {"zh_CN", "QtButton", qtYesButton, "是(&Y)"},
    {"C", "QtFolderType", qtFolderType, "Folder"},
    {"zh_CN", "QtFolderType", qtFolderType, "文件夹"},
};

// The last-chance box of a start that fails in the engine (the configuration lacks the
// program's alias), with what varies (the module, the address, the file) masked.
// The box's caption and text; the folder given (if any) is written DIR.
QString failedStartShown(Language &t, const QString &config, const QString &folder = {})
{
    forms::ScopedDialogs installed{t.lastChance};
    char name[] = "reportpad";
    char *argv[] = {name, nullptr};
    int argc = 1;
    EXPECT_EQ(forms::runProgram(argc, argv, startReportpad), 1);
    const RecordingDialogs::Shown box = t.lastChance.applicationErrors.value(0);
    QString shown = box.caption + QStringLiteral(" | ") + box.text;
    shown.replace(config, QStringLiteral("CONFIG"));
    if (!folder.isEmpty()) {
        shown.replace(folder, QStringLiteral("DIR"));
    }
    shown.replace(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QStringLiteral("MODULE"));
    return shown.replace(QRegularExpression(QStringLiteral("[0-9A-F]{16}")), QStringLiteral("ADDRESS"));
}

QString failedStart(Language &t)
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("databases.ini"));
    testsupport::writeAliasFile(config, QStringLiteral("其他"), QStringLiteral("x.sqlite"));
    qputenv("REPORTPAD_DB_CONFIG", config.toUtf8());
    return failedStartShown(t, config);
}

// The same box when the alias names a database file that is not there: the file's name and
// the words around it keep their spacing in Chinese text.
QString missingFile(Language &t)
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("databases.ini"));
    testsupport::writeAliasFile(config, QStringLiteral("报表"), home.filePath(QStringLiteral("x.sqlite")));
    qputenv("REPORTPAD_DB_CONFIG", config.toUtf8());
    return failedStartShown(t, config, home.path());
}

const Case lastChanceCases[] = {
    {"C", "LastChance", failedStart,
     "Application Error | Exception EConfigError in module MODULE at ADDRESS.\n"
     "Alias '报表' is not defined in the alias configuration file CONFIG. To make it with a sample layout database, "
     "run \"reportpad-db init\"; to use another alias configuration file, set REPORTPAD_DB_CONFIG to its path."},
    {"zh_CN", "LastChance", failedStart,
     "应用程序错误 | 模块 MODULE 中地址 ADDRESS 处发生异常 EConfigError。\n别名“报表”未在别名配置文件 CONFIG 中定义。"
     "要创建带示例布局数据库的配置，请运行“reportpad-db init”；要使用其他别名配置文件，请将 REPORTPAD_DB_CONFIG "
     "设为该文件的路径。"},
    {"C", "MissingFile", missingFile,
     "Application Error | Exception EDatabaseError in module MODULE at ADDRESS.\n"
     "Table2: the database file DIR/x.sqlite of alias '报表' does not exist."},
    {"zh_CN", "MissingFile", missingFile,
     "应用程序错误 | 模块 MODULE 中地址 ADDRESS 处发生异常 EDatabaseError。\n"
     "Table2：别名“报表”的数据库文件 DIR/x.sqlite 不存在。"},
};

// The tool, started as a user starts it, says what went wrong on standard error in UTF-8.
QString toolComplaint(const char *lang)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(REPORTPAD_DB_TOOL), {QStringLiteral("bogus")});
    EXPECT_TRUE(tool.waitForFinished(30000));
    return QString::fromUtf8(tool.readAllStandardError());
}

const Case toolCases[] = {
    {"C.UTF-8", "ToolError", [](Language &) { return toolComplaint("C.UTF-8"); },
     "reportpad-db: unknown command 'bogus'; see reportpad-db --help\n"},
    {"zh_CN.UTF-8", "ToolError", [](Language &) { return toolComplaint("zh_CN.UTF-8"); },
     "reportpad-db: 未知的命令“bogus”；请参阅 reportpad-db --help\n"},
};

TEST_P(Language, EachLayerSpeaksTheLocalesLanguage)
{
    EXPECT_EQ(GetParam().act(*this), QString::fromUtf8(GetParam().expected));
}

std::string caseName(const testing::TestParamInfo<Case> &info)
{
    std::string locale = info.param.locale;
    locale = locale.substr(0, locale.find('.'));
    return std::string(info.param.action) + "_" + locale;
}

INSTANTIATE_TEST_SUITE_P(Windows, Language, testing::ValuesIn(cases), caseName);
INSTANTIATE_TEST_SUITE_P(Start, Language, testing::ValuesIn(lastChanceCases), caseName);
INSTANTIATE_TEST_SUITE_P(Tool, Language, testing::ValuesIn(toolCases), caseName);

// The detail an engine error takes from SQLite is one of SQLite's words for a result code; the
// catalogue must hold the words of the SQLite the program runs with.
TEST(SqliteWords, EveryResultCodeReadsInChinese)
{
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
    const i18n::Translations chinese;
    QLocale::setDefault(QLocale::system());
    for (const int code : {SQLITE_ERROR, SQLITE_PERM, SQLITE_ABORT, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_NOMEM,
                           SQLITE_READONLY, SQLITE_INTERRUPT, SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_NOTFOUND,
                           SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_PROTOCOL, SQLITE_SCHEMA, SQLITE_TOOBIG,
                           SQLITE_CONSTRAINT, SQLITE_MISMATCH, SQLITE_MISUSE, SQLITE_NOLFS, SQLITE_AUTH,
                           SQLITE_RANGE, SQLITE_NOTADB, SQLITE_INTERNAL}) {
        const char *english = sqlite3_errstr(code);
        EXPECT_NE(QCoreApplication::translate("SQLite", english), QString::fromUtf8(english)) << english;
    }
}

// The family each glyph of `text` is drawn with.
QStringList drawnWith(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        families.append(run.rawFont().familyName());
    }
    families.sort();
    return families;
}

// Under a Chinese locale fontconfig would answer a missing Latin face with a CJK one, wider and
// taller; the windows must keep the faces they have under C (the grid's columns and rows
// depend on them).
TEST_F(ProgramFixture, TheWindowsFontsAreTheSameInEveryLocale)
{
    start(twoRows());
    const QStringList expected{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};
    EXPECT_EQ(drawnWith(Form1->QWidget::font(), QStringLiteral("ID 项目")), expected);
    EXPECT_EQ(drawnWith(Form1->DBGrid1->view()->font(), QStringLiteral("ID 项目")), expected);
    EXPECT_EQ(drawnWith(Form1->DBGrid1->titleFont()->toQFont(), QStringLiteral("ID 项目")), expected);
    EXPECT_EQ(drawnWith(QApplication::font(), QStringLiteral("ID 项目")), expected);
    TFont arial;
    arial.setName(QStringLiteral("Arial"));
    EXPECT_EQ(QFontInfo(arial.toQFont()).family(), QStringLiteral("Liberation Sans"));
}

} // namespace
