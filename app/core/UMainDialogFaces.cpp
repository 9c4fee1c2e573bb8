/*
 * Default answers for the install-request dialogs, each the refusing choice: No, itNone and
 * Cancel. ShowConfirmDelete also empties Targets, so a caller reading it after false finds nothing
 * ticked.
 */
#include "app/core/UMainDialogFaces.h"

bool IMainDialogs::ShowYesNoQuestion(const QString&, const QString&, const QString&, const QString&) {
    return false;
}

TInstallationTarget IMainDialogs::ShowConfirmInstallation(const TInstallationConfirmation&) {
    return itNone;
}

bool IMainDialogs::ShowMemoryPreview(TMemoryPreviewType, qint64, qint64, qint64, qint64, bool) {
    return false;
}

bool IMainDialogs::ShowConfirmDelete(const TDeleteConfirmation&, TDeleteTargets& Targets) {
    Targets = {};
    return false;
}

bool IMainDialogs::ShowLinkedConsentQuestion(const QString&, const TDialogBody&, const QString&, const QString&,
                                             const QString&, bool&, const QString&, const QString&) {
    return false;
}
