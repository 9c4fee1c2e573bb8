#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

// One showing of a dialog for the gallery: the picture to save (empty: none) and what to do with
// the dialog once it is up.
struct TGalleryShowing {
    QString Picture;
    std::function<void(QDialog&)> Prepare;
};
// Plans the showings of the next dialog the gallery runs.
using TPlanShowings = std::function<void(const QList<TGalleryShowing>& Showings)>;

// The drive-selection, progress, confirmation and memory-preview dialogs in their typical states,
// in the language already loaded (Code names the pictures); false when something could not be set up.
bool RenderWorkDialogs(const QString& Code, const TPlanShowings& Plan);
