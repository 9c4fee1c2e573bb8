#pragma once
#include "ui/faces/UViewInterfaces.h"

// The six faces of the main window.
struct TMainViewFaces {
    IView* View = nullptr;
    IViewMain* MainView = nullptr;
    IViewDevice* DeviceView = nullptr;
    IViewActions* ActionsView = nullptr;
    IViewGpxManager* GpxManagerView = nullptr;
    IViewProgress* ProgressView = nullptr;
};
