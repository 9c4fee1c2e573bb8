#pragma once
#include <QString>
#include <functional>

// trekora_gallery --gpx OUTDIR: in each language, the GPX manager's dialogs in their typical
// states and its frame (gpx_<dialog>_<state>_<language>.png). False when a language file is missing or a picture
// cannot be written.
bool RenderGpxGallery(const QString& Folder);
// The GPX manager frame in the current language (gpx_frame_<state>_<language>.png): listing, a track
// with its profiles, a route, geocaches beside a file that loads, and no device.
bool RenderGpxFrameGallery(const QString& Folder, const QString& Code);

class TFolderGpxDevice;
class TFrameGpxManager;
// The transfers of a shown frame over the folder device (gpx_transfer_<state>_<language>.png): the
// progress windows with their outcomes (missing pictures listed, 112, 1223, card copy, moves both ways), the
// not-enough-memory question and preview, the already-exists question, the import error and the
// backup hint. Name gives a state's file name.
bool RenderGpxTransferPictures(TFrameGpxManager& Frame, TFolderGpxDevice& Device, const QString& PCFolder,
                               const std::function<QString(const char*)>& Name);
