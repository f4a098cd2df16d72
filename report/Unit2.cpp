#include "Unit2.h"

#include "Description.h"
#include "ReportClasses.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *owner) : TForm(owner), m_runElements(new QObject(this))
{
    reporting::registerReportClasses(forms::ClassRegistry::instance());

    loadDescription(QStringLiteral(":/report/Unit2.form"));
    QuickRep1 = component<TQuickRep>("QuickRep1");
    QuickRep1->setPreviewHost(&m_previews);
    QRBand1 = component<TQRBand>("QRBand1");
    QRDBText1 = component<TQRDBText>("QRDBText1");
    Table1 = component<TTable>("Table1");
    Table1BDEDesigner = component<TStringField>("Table1BDEDesigner");
    Table1com = component<TIntegerField>("Table1com");
    Table1line = component<TIntegerField>("Table1line");
    Table1ID = component<TAutoIncField>("Table1ID");
    Table1BDEDesigner2 = component<TStringField>("Table1BDEDesigner2");
    Table1BDEDesigner3 = component<TBooleanField>("Table1BDEDesigner3");
}

void TForm2::removeRunElements()
{
    delete m_runElements;
    m_runElements = new QObject(this);
}
