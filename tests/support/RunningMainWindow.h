#pragma once
// The program's main window while one exists, found the way a user would see it: among the
// application's top-level windows. Tests of whole runs look for it without the program keeping a
// global of its own.
#include "ui/window/FMainView.h"

#include <QApplication>

inline TFormMain* RunningMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TFormMain*>(widget))
            return window;
    return nullptr;
}
