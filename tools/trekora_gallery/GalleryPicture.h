#pragma once
#include <QString>

class QWidget;

// Saves the window as grabbed, under a plain title bar that shows its window title, as a PNG at Path;
// false (with a line on stderr) when the file cannot be written.
bool SaveWindowPicture(QWidget& Window, const QString& Path);
