#pragma once
#include <QString>

class QWidget;

// Saves the window as grabbed, under a plain title bar that shows its window title, as a PNG at Path;
// false (with a line on stderr) when the file cannot be written.
bool SaveWindowPicture(QWidget& Window, const QString& Path);
// Saves the widget as its window shows it (with its parents' backgrounds and the window's style
// sheet), under a title bar with that window's title, as a PNG at Path.
bool SaveWidgetPicture(QWidget& Widget, const QString& Path);
