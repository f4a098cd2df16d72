/*
 * Looks up the PDF text module's entry function on first need and hands the same pointer to later
 * callers, turning a failed lookup into an exception.
 */
#include "PdfTextModule.h"

#include "Exception.h"
#include "ModuleLibrary.h"

#include <QCoreApplication>

namespace reporting {

PdfTextModule::Entry PdfTextModule::require(const QString &fileName)
{
    // Set only after success, so a failed load is tried again on the next call.
    static Entry loaded = nullptr;
    if (!loaded) {
        const ModuleLibrary module(moduleName(), entryPoint);
        if (!module.entry()) {
            throw Exception(QCoreApplication::translate("ReportOutput",
                                                        "The PDF file %1 cannot be written: the PDF text module %2 "
                                                        "cannot be used: %3.")
                                .arg(fileName, module.file(), module.problem()));
        }
        loaded = reinterpret_cast<Entry>(module.entry());
    }
    return loaded;
}

} // namespace reporting
