// The start-up floor: a bare Qt Widgets program that shows one empty window of the main
// window's size (699 x 512, from its description) and ends once it has been painted.
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.resize(699, 512);
    bench::FirstPaintProbe probe([&window] { return &window; }, [] { QCoreApplication::exit(0); });
    window.show();
    const int code = QApplication::exec();
    return code != 0 ? code : (probe.shown() ? 0 : 3);
}
