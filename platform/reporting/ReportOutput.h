#pragma once

#include "ReportDocument.h"

#include <QString>

class QPrinter;

// Printing and PDF: both draw every page through paintPage(). Qt PrintSupport, no widgets.
namespace reporting {

// Sets the printer up from the report: the paper (named paper by name, custom paper by its
// size in millimetres), orientation, full-page drawing with no margins, copies, duplex, the
// page range and the document's name.
void configurePrinter(QPrinter &printer, const ReportDocument &document);

// Prints the pages in the printer's range (all when it has none). A printer writing a PDF file
// leaves one whose text reads back as drawn, as savePdf() does. Raises Exception naming the
// printer when printing cannot start, and the file when its PDF cannot be finished.
void printDocument(const ReportDocument &document, QPrinter &printer);

// Writes the pages as a PDF file: the report's paper, no margins, text kept as text with the
// fonts embedded, and a text layer that gives back the characters drawn (see PdfTextLayer.h).
// An existing file is replaced only once the new one is complete (unless its folder takes no new
// files: then it is written in place). Raises Exception naming the file when it cannot be written.
void savePdf(const ReportDocument &document, const QString &fileName);

} // namespace reporting
