// A bare Qt Widgets window: what the first window of any Qt program costs on this machine, the
// yardstick for korvinta's own first window (scripts/measure-first-window). Built a second time
// with KORVINTA_BARE_TEXT: the same window showing one line of text, which adds what any window
// with text pays for its fonts.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1000, 540);
#ifdef KORVINTA_BARE_TEXT
    window.setCentralWidget(new QLabel(QStringLiteral("Параметры подключения")));
#endif
    window.show();
    return QApplication::exec();
}
