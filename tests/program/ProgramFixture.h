#pragma once

#include "Dialogs.h"
#include "LayoutDatabase.h"
#include "LayoutRows.h"
#include "RecordingDialogs.h"
#include "WindowPreviewHost.h"
#include "ReportDocument.h"
#include "TApplication.h"
#include "TQRPreviewWindow.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using testsupport::RecordingDialogs;
using testsupport::row;

// Keeps what each preview showed and closes the window at once, as a user would.
class RecordingPreviewHost : public reporting::WindowPreviewHost {
public:
    void show(TQRPreviewWindow &window) override
    {
        documents.push_back(window.document());
        statusTexts.append(window.statusText());
    }
    void wait(TQRPreviewWindow &window) override { window.close(); }
    std::vector<reporting::ReportDocument> documents;
    QStringList statusTexts;
};

// The program's two windows over a layout database of the test's own, with every box and the
// preview's wait answered by the test.
class ProgramFixture : public testing::Test {
protected:
    void start(const std::vector<LayoutRow> &rows, testsupport::Journal journal = testsupport::Journal::Rollback)
    {
        database = std::make_unique<testsupport::LayoutDatabase>(rows, journal);
        database->exportConfigToEnvironment();
        application = std::make_unique<TApplication>();
        application->Initialize();
        application->CreateForm(Form1);
        application->CreateForm(Form2);
        Form2->QuickRep1->setPreviewHost(&previews);
    }

    void TearDown() override
    {
        application.reset();
        database.reset();
    }

    // The single page of the latest preview.
    const reporting::Page &lastPage() const { return previews.documents.back().pages.front(); }

    RecordingDialogs dialogs;
    forms::ScopedDialogs installed{dialogs};
    RecordingPreviewHost previews;
    std::unique_ptr<testsupport::LayoutDatabase> database;
    std::unique_ptr<TApplication> application;
};
