#pragma once

#include "EventLoopPreviewHost.h"
#include "TField.h"
#include "TForm.h"
#include "TQRBand.h"
#include "TQRDBText.h"
#include "TQuickRep.h"
#include "TTable.h"

#include <QPointer>

// The report window: never shown; it owns the report template (page, title band, the element
// placed at design time) and the report view of the layout table, all made from Unit2.form.
class TForm2 : public TForm {
    Q_OBJECT

public:
    TQuickRep *QuickRep1 = nullptr;
    TQRBand *QRBand1 = nullptr;
    TQRDBText *QRDBText1 = nullptr;
    TTable *Table1 = nullptr;
    TStringField *Table1BDEDesigner = nullptr;
    TIntegerField *Table1com = nullptr;
    TIntegerField *Table1line = nullptr;
    TAutoIncField *Table1ID = nullptr;
    TStringField *Table1BDEDesigner2 = nullptr;
    TBooleanField *Table1BDEDesigner3 = nullptr;
    // The latest second element made by the preview; empty at creation. Guarded, so it never
    // refers to an element that is gone.
    QPointer<TQRDBText> m1;

    explicit TForm2(QWidget *owner = nullptr);

    // Owns the elements a preview makes; the window owns it, so the window still owns them.
    // Never nullptr; replaced by removeRunElements().
    QObject *runElementOwner() const { return m_runElements; }
    // Destroys the elements that previews made (those not in the description); QRDBText1 stays.
    void removeRunElements();

    // A preview's run of elements, made while the last run's wait off their bands: startRun()
    // takes the last run off and starts a new owner; keepRun() then destroys the last run, and
    // dropRun() destroys the new one and puts the last run back where it stood, in its order, so
    // that a stopped preview leaves the report as it was.
    void startRun();
    void keepRun();
    void dropRun();

private:
    // A preview makes two elements per layout row; destroying their own owner frees them all in
    // one pass, where taking each out of the window's list of children would cost a search each.
    QObject *m_runElements;
    // The last run while a new one is made, and where each of its elements stood.
    QObject *m_lastRun = nullptr;
    QList<std::pair<TQRPrintable *, TQRBand *>> m_lastPlaces;
    QPointer<TQRDBText> m_lastM1;
    // Lent to QuickRep1: a maximized window and a nested event loop. Tests lend their own.
    reporting::EventLoopPreviewHost m_previews;
};

extern TForm2 *Form2;
