#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char *argv[])
{
    return forms::runProgram(argc, argv, [] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    });
}
