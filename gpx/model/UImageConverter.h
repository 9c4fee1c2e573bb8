#pragma once
#include <QImage>
#include <QString>
#include <memory>

// The kinds of picture the device shows or that are turned into one it shows.
enum class TPictureKind { pkJpeg, pkPng, pkGif, pkBmp };

// A decoded picture and the kind its file's content showed.
class TPicture {
public:
    TPicture(QImage Image, TPictureKind Kind) : FImage(std::move(Image)), FKind(Kind) {}
    [[nodiscard]] const QImage& Image() const { return FImage; }
    [[nodiscard]] TPictureKind Kind() const { return FKind; }
    void Assign(QImage Image, TPictureKind Kind) {
        FImage = std::move(Image);
        FKind = Kind;
    }
    [[nodiscard]] int Width() const { return FImage.width(); }
    [[nodiscard]] int Height() const { return FImage.height(); }

private:
    QImage FImage;
    TPictureKind FKind;
};

// Reading, converting and fitting geocache pictures. Only PNG, JPEG, GIF and BMP are ever decoded,
// decided by the file's content, and a picture whose header declares more than MaxSide pixels a
// side or MaxPixels in all is refused before any decoding.
class TImageConverter {
public:
    TImageConverter() = delete;

    static constexpr int MaxSide = 8192;
    static constexpr int64_t MaxPixels = 30'000'000;
    // Left to us by the device: a quality that keeps small pictures sharp at a modest size.
    static constexpr int JpegQuality = 85;

    // ".jpg", ".png", ".gif" or ".bmp".
    [[nodiscard]] static QString ExtensionOf(TPictureKind Kind);
    // The extension of a file name or reference (with "/" read as "\"), "" when it has none;
    // lower-cased when Lower.
    [[nodiscard]] static QString ExtensionOfName(const QString& Name, bool Lower);
    // ".jpg", ".jpeg", ".png", ".bmp" or ".gif" in any letter case.
    [[nodiscard]] static bool ImageFormatSupported(const QString& GraphicFile);

    // The picture in the file, or nullptr when its content is none of the four kinds, its header
    // declares it too large, or it does not decode.
    [[nodiscard]] static std::unique_ptr<TPicture> LoadImage(const QString& FileName);
    // Makes a JPEG of a picture of another kind: NewFile is GraphicFile with ".jpg", the source
    // file is deleted and the picture is a JPEG afterwards. A JPEG answers true with nothing done
    // (NewFile empty). False without file or picture, for an unsupported extension or a failed
    // write, the source file then staying.
    static bool ConvertToJPG(TPicture* Picture, const QString& GraphicFile, QString& NewFile);
    // A picture with pixels that fits MaxWidth x MaxHeight.
    [[nodiscard]] static bool CheckImageDimensions(const TPicture* Picture, int MaxWidth, int MaxHeight);
    // The size a picture of Width x Height is fitted to, keeping its proportions (halves round to even).
    [[nodiscard]] static QSize FittedSize(int Width, int Height, int MaxWidth, int MaxHeight);
    // Fits a JPEG or PNG picture into MaxWidth x MaxHeight and saves it to Filename in its own kind;
    // true at once when it fits. False for other kinds, no picture, no pixels or a failed write.
    static bool ResizeImage(TPicture* Picture, const QString& Filename, int MaxWidth, int MaxHeight);
};
