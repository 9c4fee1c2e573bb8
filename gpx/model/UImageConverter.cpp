/*
 * Loads pictures by checking their first bytes and decoding them only with the matching Qt reader,
 * after a size check on the header. It then either turns a picture of another kind into a JPEG
 * file on a white background, or scales a JPEG or PNG picture down to fit a box. Both kinds of
 * write go through save, which writes into a QSaveFile and commits only once the encoder has
 * succeeded, so a failed write leaves the old file as it was. After a successful write the
 * TPicture is given the new image and kind, so it matches the file on disk.
 */
#include "gpx/model/UImageConverter.h"

#include "platform/USafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <cmath>
#include <optional>

namespace {
// The kind by the file's first bytes; nothing else chooses a decoder.
std::optional<TPictureKind> sniffKind(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return TPictureKind::pkPng;
    if (head.startsWith("\xFF\xD8\xFF"))
        return TPictureKind::pkJpeg;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return TPictureKind::pkGif;
    if (head.startsWith("BM"))
        return TPictureKind::pkBmp;
    return std::nullopt;
}

const char* qtFormat(TPictureKind kind) {
    switch (kind) {
    case TPictureKind::pkPng:
        return "png";
    case TPictureKind::pkJpeg:
        return "jpeg";
    case TPictureKind::pkGif:
        return "gif";
    case TPictureKind::pkBmp:
        return "bmp";
    }
    return "";
}

// Writes the image in the kind's format to FileName, replacing it only once written whole.
bool save(const QImage& image, TPictureKind kind, const QString& fileName) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, qtFormat(kind));
    if (kind == TPictureKind::pkJpeg)
        writer.setQuality(TImageConverter::JpegQuality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString withExtension(const QString& fileName, const QString& extension) {
    // Example: "dir/photo.PNG" has the extension ".PNG", so the result is "dir/photo.jpg"; a name
    // without an extension gets ".jpg" appended.
    const QString current = TImageConverter::ExtensionOfName(fileName, false);
    return fileName.left(fileName.size() - current.size()) + extension;
}
} // namespace

QString TImageConverter::ExtensionOf(TPictureKind Kind) {
    switch (Kind) {
    case TPictureKind::pkGif:
        return QStringLiteral(".gif");
    case TPictureKind::pkPng:
        return QStringLiteral(".png");
    case TPictureKind::pkJpeg:
        return QStringLiteral(".jpg");
    case TPictureKind::pkBmp:
        break;
    }
    return QStringLiteral(".bmp");
}

QString TImageConverter::ExtensionOfName(const QString& Name, bool Lower) {
    QString name = Name;
    // Slashes become backslashes only to find the last separator; the result is cut from the
    // unchanged Name, whose length and indices are the same.
    name.replace(u'/', u'\\');
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype delimiter = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u':'));
    // With no dot, dot is -1 and so never above delimiter; a dot before the last separator or
    // drive colon belongs to a folder, so "C:\a.b\photo" has no extension.
    if (dot <= delimiter)
        return {};
    return Lower ? Name.mid(dot).toLower() : Name.mid(dot);
}

bool TImageConverter::ImageFormatSupported(const QString& GraphicFile) {
    static const QStringList supported = {".jpg", ".jpeg", ".png", ".bmp", ".gif"};
    return supported.contains(ExtensionOfName(GraphicFile, true));
}

std::unique_ptr<TPicture> TImageConverter::LoadImage(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // peek leaves the position where it was, so the reader below still starts at the first byte.
    const std::optional<TPictureKind> kind = sniffKind(file.peek(8));
    if (!kind)
        return nullptr;
    // The one decoder of the sniffed kind, never another plug-in chosen by probing.
    QImageReader reader(&file, qtFormat(*kind));
    reader.setAutoDetectImageFormat(false);
    // Orientation tags are not applied, so the decoded size stays the one the header declared and
    // was checked.
    reader.setAutoTransform(false);
    // The header's size decides before a pixel is decoded (a small file may declare a huge picture).
    const QSize size = reader.size();
    // Example: 6000 x 6000 passes the side limit, but at 36,000,000 pixels it is above MaxPixels
    // and is refused.
    if (!size.isValid() || size.isEmpty() || size.width() > MaxSide || size.height() > MaxSide ||
        int64_t(size.width()) * size.height() > MaxPixels)
        return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    return std::make_unique<TPicture>(std::move(image), *kind);
}

bool TImageConverter::ConvertToJPG(TPicture* Picture, const QString& GraphicFile, QString& NewFile) {
    NewFile.clear();
    if (!Picture || !QFileInfo(GraphicFile).isFile() || !ImageFormatSupported(GraphicFile))
        return false;
    // NewFile stays empty here, which tells the caller that nothing was written.
    if (Picture->Kind() == TPictureKind::pkJpeg)
        return true;
    // JPEG has no transparency: transparent parts go white rather than black.
    QImage image(Picture->Image().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, Picture->Image());
    }
    const QString target = withExtension(GraphicFile, QStringLiteral(".jpg"));
    if (!save(image, TPictureKind::pkJpeg, target))
        return false;
    // When the source name already ends in ".jpg", the save replaced that very file, so it must
    // not be removed; the outcome of the removal does not change the answer.
    if (target != GraphicFile)
        (void)SafeFile::RemovePath(GraphicFile);
    // From here on it is a JPEG and is fitted as one.
    Picture->Assign(std::move(image), TPictureKind::pkJpeg);
    NewFile = target;
    return true;
}

bool TImageConverter::CheckImageDimensions(const TPicture* Picture, int MaxWidth, int MaxHeight) {
    // A decoded image never has a negative width or height, so the product is positive only when
    // both are at least 1; a null image is 0 x 0.
    return Picture && int64_t(Picture->Width()) * Picture->Height() > 0 && Picture->Width() <= MaxWidth &&
           Picture->Height() <= MaxHeight;
}

QSize TImageConverter::FittedSize(int Width, int Height, int MaxWidth, int MaxHeight) {
    if (Width <= MaxWidth && Height <= MaxHeight)
        return {Width, Height};
    // nearbyint rounds halves to even in the default rounding mode.
    const auto round = [](double value) { return static_cast<int>(std::nearbyint(value)); };
    int width = 0;
    int height = 0;
    // The longer side is set to its limit first and the other side follows the proportion; if that
    // side then overflows its own limit, it is pinned instead. Example: 1000 x 900 into 800 x 600
    // gives 800 x 720, then 600 high and round(600 / 0.9) = 667 wide.
    if (Height > Width) {
        const double ratio = double(Width) / Height;
        height = MaxHeight;
        width = round(MaxHeight * ratio);
        if (width > MaxWidth) {
            width = MaxWidth;
            height = round(MaxWidth / ratio);
        }
    } else {
        const double ratio = double(Height) / Width;
        width = MaxWidth;
        height = round(MaxWidth * ratio);
        if (height > MaxHeight) {
            height = MaxHeight;
            width = round(MaxHeight / ratio);
        }
    }
    // A very narrow picture can round a side down to 0: 10000 x 1 into 100 x 100 gives a height of
    // round(0.01) = 0, which is raised to 1.
    return {std::max(width, 1), std::max(height, 1)};
}

bool TImageConverter::ResizeImage(TPicture* Picture, const QString& Filename, int MaxWidth, int MaxHeight) {
    if (!Picture || (Picture->Kind() != TPictureKind::pkJpeg && Picture->Kind() != TPictureKind::pkPng))
        return false;
    const int w = Picture->Width();
    const int h = Picture->Height();
    if (int64_t(w) * h <= 0)
        return false;
    if (w <= MaxWidth && h <= MaxHeight)
        return true;
    const QSize size = FittedSize(w, h, MaxWidth, MaxHeight);
    // The aspect ratio can be ignored here because FittedSize already kept it.
    QImage scaled = Picture->Image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || !save(scaled, Picture->Kind(), Filename))
        return false;
    // The picture now holds the scaled image, so later dimension checks see the new size.
    Picture->Assign(std::move(scaled), Picture->Kind());
    return true;
}
