// Renders the program's SVG icon as a square PNG for the icon theme. Run at build time:
// RenderIcon <icon.svg> <size in pixels> <output.png>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: RenderIcon <icon.svg> <size> <output.png>\n");
        return 2;
    }
    // No window is shown: any platform plugin will do, and none needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bool sizeValid = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeValid);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!sizeValid || size <= 0 || !renderer.isValid()) {
        std::fprintf(stderr, "RenderIcon: cannot render %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "RenderIcon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
