/*
 * Builds the report window from its description and keeps the elements of previews in up to two
 * runs, each under its own owner object. startRun() sets the current run aside and opens an empty
 * one; keepRun() or dropRun() then settles which of the two survives.
 */
#include "Unit2.h"

#include "Description.h"
#include "ReportClasses.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *owner) : TForm(owner), m_runElements(new QObject(this))
{
    // Comes before the load, which makes the report's components from their class names.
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
    // The run set aside goes first, so a later dropRun() finds nothing to bring back.
    keepRun();
    delete m_runElements;
    m_runElements = new QObject(this);
}

void TForm2::startRun()
{
    // A run neither kept nor dropped (its build raised) gives way to the one before it.
    dropRun();
    m_lastRun = m_runElements;
    m_lastM1 = m1;
    const QObjectList &elements = m_lastRun->children();
    m_lastPlaces.reserve(elements.size());
    for (QObject *child : elements) {
        auto *element = qobject_cast<TQRPrintable *>(child);
        if (element && element->band()) {
            m_lastPlaces.append({element, element->band()});
            // The band is noted before it is cleared, since dropRun() has no other record of it.
            element->setBand(nullptr);
        }
    }
    m_runElements = new QObject(this);
}

void TForm2::keepRun()
{
    delete m_lastRun;
    m_lastRun = nullptr;
    m_lastPlaces.clear();
    m_lastM1.clear();
}

void TForm2::dropRun()
{
    if (!m_lastRun) {
        return;
    }
    // The new run leaves before the old elements return to their bands in the noted order.
    delete m_runElements;
    m_runElements = m_lastRun;
    m_lastRun = nullptr;
    for (const auto &[element, band] : std::as_const(m_lastPlaces)) {
        element->setBand(band);
    }
    m_lastPlaces.clear();
    m1 = m_lastM1;
}
