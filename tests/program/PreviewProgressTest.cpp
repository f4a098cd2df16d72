#include "ProgramFixture.h"

#include "BuildProgressWindow.h"
#include "PageInspector.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

std::vector<LayoutRow> layoutRows(int count, const QString &content)
{
    std::vector<LayoutRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(row(i % 2 ? u"项目"_s : u"内容"_s, 8 + (i * 37) % 600).content(content));
    }
    return rows;
}

// The progress window of the preview being built, when there is one.
BuildProgressWindow *progressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<BuildProgressWindow *>(widget)) {
            return window;
        }
    }
    return nullptr;
}

class PreviewProgress : public ProgramFixture {
protected:
    // A clock that moves 200 ms at each reading (every 64 steps), and presses Esc on the
    // progress window at reading `escAt` (never with 0); what the window said then is kept.
    void clockPressingEscAt(int escAt)
    {
        readings = 0;
        shownText.clear();
        Form1->setProgressClock([this, escAt] {
            ++readings;
            if (readings == escAt) {
                if (BuildProgressWindow *window = progressWindow(); window && window->isVisible()) {
                    shownText = window->text();
                    QTest::keyClick(window, Qt::Key_Escape);
                }
            }
            return qint64(readings) * 200;
        });
    }

    int readings = 0;
    QString shownText;
};

// 300 rows: the layout reads its clock 5 times (rows 1, 65, ... 257), then the print of the
// page's 601 elements 10 more times. The window shows from the fourth reading (600 ms).
TEST_F(PreviewProgress, EscWhileLayingOutOrPrintingLeavesTheReportAsTheLastPreviewLeftIt)
{
    start(layoutRows(300, u"第一次"_s));
    Form1->Button1->click();
    ASSERT_EQ(previews.documents.size(), 1u);
    const QList<TQRPrintable *> before = Form2->QRBand1->elements();
    ASSERT_EQ(before.size(), 1 + 2 * 300);
    const QPointer<TQRDBText> lastSecond = Form2->m1;
    const QString statusBefore = Form2->QuickRep1->previewStatus();

    struct Case {
        int escAt;
        const char *stage;
    };
    for (const Case &c : {Case{5, "Laying the report out:"}, Case{8, "Printing the page:"}}) {
        clockPressingEscAt(c.escAt);
        Form1->Button1->click();
        EXPECT_TRUE(shownText.startsWith(QLatin1String(c.stage))) << "the progress said: " << shownText.toStdString();
        EXPECT_EQ(previews.documents.size(), 1u) << "a stopped preview showed a page";
        EXPECT_EQ(Form2->QRBand1->elements(), before) << "stopped at " << c.stage;
        EXPECT_EQ(Form2->m1, lastSecond);
        EXPECT_EQ(Form2->QuickRep1->previewStatus(), statusBefore);
        const BuildProgressWindow *window = progressWindow();
        EXPECT_TRUE(window == nullptr || !window->isVisible()) << "the progress window stayed";
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors;
    }

    // Not stopped: the preview is built over the rows as they are now, the last run gone.
    clockPressingEscAt(0);
    Form1->Button1->click();
    ASSERT_EQ(previews.documents.size(), 2u);
    EXPECT_EQ(Form2->QRBand1->elements().size(), 1 + 2 * 300);
    EXPECT_TRUE(Form2->m1 != lastSecond);
    EXPECT_EQ(reporting::PageInspector(lastPage()).strings().size(), 1 + 2 * 300);
}

} // namespace
