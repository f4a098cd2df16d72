#include "Startup.h"

#include "EDatabaseError.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCoreApplication>

namespace {

// The last-chance box shows the message as its second line: for a machine where the program
// was never set up, it says how to set it up.
[[noreturn]] void raiseWithAdvice(const EConfigError &error)
{
    if (error.problem() == EConfigError::Problem::Other) {
        throw; // called from the handler: the error as it was raised
    }
    throw EConfigError(
        QCoreApplication::translate("Startup",
                                    "%1. To make it with a sample layout database, run \"reportpad-db init\"; to use "
                                    "another alias configuration file, set REPORTPAD_DB_CONFIG to its path")
            .arg(error.message()),
        error.problem());
}

} // namespace

void startReportpad()
{
    Application->Initialize();
    try {
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    } catch (const EConfigError &error) {
        raiseWithAdvice(error);
    }
    Application->Run();
}
