#include "Startup.h"

#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

void startReportpad()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
}
