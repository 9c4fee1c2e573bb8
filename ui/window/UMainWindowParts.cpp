/*
 * Turns a folder and a numbered file pattern into image paths and pictures, and builds and applies
 * the window's fixed font.
 */
#include "ui/window/UMainWindowParts.h"

#include <QDir>
#include <QWidget>
#include <utility>

TImageList::TImageList(QString GraphicsFolder, QString FileNamePattern)
    : FFolder(std::move(GraphicsFolder)), FPattern(std::move(FileNamePattern)) {}

QString TImageList::FileName(int Index) const {
    return QDir(FFolder).filePath(FPattern.arg(Index));
}

QPixmap TImageList::Picture(int Index) const {
    QPixmap picture;
    // A negative index or an empty folder gives a null pixmap; for example, Index 3 with
    // "glyph_%1.png" loads glyph_3.png.
    if (Index >= 0 && !FFolder.isEmpty())
        (void)picture.load(FileName(Index));
    return picture;
}

QFont MainWindowFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

void SetMainFont(QWidget* Widget, const QFont& Font) {
    if (Widget != nullptr)
        Widget->setFont(Font);
}
