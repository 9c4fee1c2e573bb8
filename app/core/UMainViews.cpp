/*
 * Keeps the presenter's six view pointers non-null by filling each face the window leaves out with
 * the shared null view's matching face.
 */
#include "app/core/UMainViews.h"

#include "app/core/UNullMainView.h"

TMainViews::TMainViews() {
    SetFaces(NullMainViewFaces());
}

void TMainViews::SetFaces(const TMainViewFaces& Faces) {
    // Each face is chosen on its own: a window that gives only View and MainView gets null faces
    // for the other four.
    const TMainViewFaces none = NullMainViewFaces();
    FView = Faces.View ? Faces.View : none.View;
    FMainView = Faces.MainView ? Faces.MainView : none.MainView;
    FDeviceView = Faces.DeviceView ? Faces.DeviceView : none.DeviceView;
    FActionsView = Faces.ActionsView ? Faces.ActionsView : none.ActionsView;
    FGpxManagerView = Faces.GpxManagerView ? Faces.GpxManagerView : none.GpxManagerView;
    FProgressView = Faces.ProgressView ? Faces.ProgressView : none.ProgressView;
}
