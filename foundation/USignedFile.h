#pragma once
#include "foundation/UIniFile.h"

// An INI file whose first line may be a ";Sig:" signature line (see TCryptography::SignFile); the
// INI operations ignore it because it stands before the first section. Writes never re-sign the
// file: the owner calls UpdateSignature after its last write, so a half-done series of writes never
// carries a valid signature.
class TSignedIniFile : public TIniFile {
public:
    using TIniFile::TIniFile;

    // Signs the file in place; false when it cannot be read, signed or written.
    bool UpdateSignature();
    // True only for an existing file of at most MaxBytes whose signature line matches its content.
    [[nodiscard]] bool VerifySignature(qint64 MaxBytes) const;
};
