// trekora_draw_graphics OUTDIR: draws the program's own pictures into OUTDIR (the "graphics/"
// folder next to the program). The build runs it; a picture whose bytes did not change is not
// rewritten, so an unchanged build touches nothing.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>
#include <functional>

namespace {

// The separator line above a dialog's buttons: one pixel of light grey that fades out towards
// both ends, as wide as a dialog (the dialogs stretch it to their width).
QImage dialogLine() {
    QImage image(510, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), 0);
    const QColor grey(200, 200, 200);
    QColor clear = grey;
    clear.setAlpha(0);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.12, grey);
    gradient.setColorAt(0.88, grey);
    gradient.setColorAt(1.0, clear);
    painter.fillRect(image.rect(), gradient);
    return image;
}

struct TDrawnPicture {
    const char* FileName;
    std::function<QImage()> Draw;
};

const TDrawnPicture Pictures[] = {
    {"dialog_line.png", dialogLine},
};

bool writeIfChanged(const QString& path, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const TDrawnPicture& picture : Pictures) {
        if (!writeIfChanged(folder + "/" + picture.FileName, picture.Draw())) {
            std::fprintf(stderr, "cannot write %s\n", picture.FileName);
            return 1;
        }
    }
    return 0;
}
