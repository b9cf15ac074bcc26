// Renders the scalable application icon into the PNG sizes of the hicolor theme, at build time.
// Usage: tolvane-render-icon ICON.svg OUTPUT_FOLDER SIZE... (writes
// OUTPUT_FOLDER/NxN/apps/ICON.png)

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON.svg OUTPUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a drawable SVG image\n", argv[1]);
        return 1;
    }
    const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".png");
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "%s: not an icon size\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(output).arg(size);
        // Written beside and renamed, so an interrupted build never leaves half an icon behind.
        const QString target = folder + QLatin1Char('/') + name;
        const QString partial = target + QStringLiteral(".part");
        if (!QDir().mkpath(folder) || !image.save(partial, "PNG") ||
            (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
            std::fprintf(stderr, "%s: cannot write the icon\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
