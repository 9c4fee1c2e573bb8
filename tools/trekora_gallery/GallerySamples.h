#pragma once
#include <QString>

// The sample contents the gallery fills its dialogs with, one set per language: what the program's
// later callers pass (headings, bodies with names and paths, button captions).
struct TGallerySamples {
    const char* Code;
    const char* MessageHeading;
    const char* MessageRtf; // RTF format text; arguments: device name, folder
    const char* DeviceName;
    const char* BackupFolder;
    const char* NoticeHeading;
    const char* NoticeText; // plain format text; argument: count
    const char* NoticeCheckbox;
    const char* DeleteHeading;
    const char* DeleteText; // argument: item name
    const char* DeleteYes;
    const char* DeleteNo;
    const char* PluginHeading;
    const char* PluginText; // arguments: file name, error message
    const char* RememberCheckbox;
    const char* ExistsHeading;
    const char* ExistsText; // argument: path
    const char* ExistsOverwrite;
    const char* ExistsSaveAs;
    const char* ExistsCancel;
    const char* ConsentHeading;
    const char* ConsentText; // arguments: version, size
    const char* ConsentCheckbox;
    const char* ConsentLink;
    const char* ConsentDownload;
    const char* ConsentCancel;
};

extern const TGallerySamples GallerySamples[4];

// Makes the language file of Code beside the gallery the language table; false (with a line on
// stderr) when it is missing.
bool LoadGalleryLanguage(const char* Code);
