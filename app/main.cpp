#include "RunProgram.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    return forms::runProgram(argc, argv, startReportpad);
}
