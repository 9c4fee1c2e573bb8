/*
 * Hands signing and signature checks of the INI file on disk to TCryptography; SignFile returning
 * zero means success.
 */
#include "foundation/USignedFile.h"
#include "foundation/UCryptography.h"

bool TSignedIniFile::UpdateSignature() {
    return TCryptography::SignFile(FileName(), QString()) == 0;
}

bool TSignedIniFile::VerifySignature(qint64 MaxBytes) const {
    return TCryptography::VerifyFileSignature(FileName(), MaxBytes);
}
