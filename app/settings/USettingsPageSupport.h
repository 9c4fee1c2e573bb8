#pragma once
#include "device/hardware/UEventTypes.h"

#include <QPointer>
#include <QWidget>
#include <stdexcept>

class QLineEdit;

// A call made at a moment the object cannot serve it (a page shown without a parent).
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings pages' common Show: parented, filling the parent (the main window's client area)
// as it is resized, and visible; or EInvalidOperation without a parent (every page reports with the
// general page's text).
void ShowSettingsPage(QWidget* Page, QWidget* Parent);

// Leaves a page: hidden and detached at once, deleted once control is back in an event loop, so a
// handler of the page still on the stack returns safely. Guards with QPointer see it gone after
// that loop ran. A page already gone is ignored.
void LeaveSettingsPage(QPointer<QWidget> Page);

// The general page's warning for a download folder as the page holds it (blanks around it do not
// count): the text of "String_DownloadDirDoesNotExist" while it names no existing folder, empty
// when it names one or nothing at all.
[[nodiscard]] QString DownloadDirWarning(const QString& Folder);

// The edit shows no context menu (the pages suppress the toolkit's one).
void SuppressContextMenu(QLineEdit* Edit);

// The settings presenters' part as observers of the state subject: attached on construction and
// detached before they die, since the subject keeps a plain pointer. Events are fetched and left.
class TSettingsObserver : public IObserver {
public:
    explicit TSettingsObserver(IMessageSubject* StateSubject);
    ~TSettingsObserver() override;
    TSettingsObserver(const TSettingsObserver&) = delete;
    TSettingsObserver& operator=(const TSettingsObserver&) = delete;

    void UpdateObserver() override;
    void RemoveSubject(ISubject* Subject) override;

private:
    IMessageSubject* FStateSubject = nullptr;
};
