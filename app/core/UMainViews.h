#pragma once
#include "app/core/UMainViewFaces.h"

// The main window's six faces as the main presenter holds them. They are never null: before the
// window exists and after the presenter let go of it they are faces that do nothing.
struct TMainViews {
    TMainViews();
    // Takes the window's faces; a face the window does not offer does nothing rather than being null.
    void SetFaces(const TMainViewFaces& Faces);

    IView* FView = nullptr;
    IViewMain* FMainView = nullptr;
    IViewDevice* FDeviceView = nullptr;
    IViewActions* FActionsView = nullptr;
    IViewGpxManager* FGpxManagerView = nullptr;
    IViewProgress* FProgressView = nullptr;
};
