// A bare Qt Widgets window: what the first window of any Qt program costs on this machine, the
// yardstick for korvinta's own first window (scripts/measure-first-window).

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1000, 540);
    window.show();
    return QApplication::exec();
}
