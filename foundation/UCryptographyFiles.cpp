// Text files signed with a first line ";Sig:" + the encrypted MD5 of everything after that line.
#include "foundation/UCryptography.h"
#include "platform/USmallFile.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray CrLf("\r\n");
const QString SignaturePrefix = QStringLiteral(";Sig:");

int readWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? WinError::AccessDenied : WinError::FileNotFound;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? WinError::Success : WinError::ReadFault;
}

// Text of a file whose encoding is told by its byte-order mark; without one the file is UTF-8.
QString decodeText(const QByteArray& bytes, bool honourUtf16Bom) {
    auto encoding = QStringConverter::Utf8;
    qsizetype bomSize = 0;
    if (bytes.startsWith(Utf8Bom)) {
        bomSize = Utf8Bom.size();
    } else if (honourUtf16Bom && bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        bomSize = 2;
    } else if (honourUtf16Bom && bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        bomSize = 2;
    }
    // Stateless: a sequence cut off at the end is decoded (to U+FFFD) as the INI reader decodes it,
    // not kept back for input that never comes.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(QByteArrayView(bytes).sliced(bomSize));
}

// Lines end at CR LF, LF or CR; a break after the last line adds no empty line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray joinLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + CrLf;
    return bytes;
}

int writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QFileInfo(path).absoluteDir().exists() ? WinError::AccessDenied : WinError::PathNotFound;
    if (file.write(bytes) != bytes.size() || !file.commit())
        return WinError::WriteFault;
    return WinError::Success;
}

} // namespace

int TCryptography::SignText(const QByteArray& text, QByteArray& signedText) {
    signedText.clear();
    QStringList lines = splitLines(decodeText(text, true));
    if (!lines.isEmpty() && lines.first().startsWith(SignaturePrefix))
        lines.removeFirst();
    const QByteArray content = joinLines(lines);

    int error = WinError::Success;
    QByteArray digest;
    CreateMD5Signature(content, error, digest);
    if (error != WinError::Success)
        return error;
    const QByteArray signatureLine = (SignaturePrefix + EncryptW(BytesToHex(digest))).toUtf8() + CrLf;
    signedText = Utf8Bom + signatureLine + content;
    return WinError::Success;
}

int TCryptography::SignFile(const QString& inputFile, const QString& signedFile) {
    QByteArray original;
    if (const int error = readWholeFile(inputFile, original); error != WinError::Success)
        return error;
    QByteArray signedText;
    if (const int error = SignText(original, signedText); error != WinError::Success)
        return error;
    return writeAtomically(signedFile.isEmpty() ? inputFile : signedFile, signedText);
}

bool TCryptography::VerifyFileSignature(const QString& signedFile, qint64 MaxBytes) {
    QByteArray raw;
    return QFileInfo(signedFile).isFile() && SmallFile::Read(signedFile, MaxBytes, raw) == SmallFile::TResult::Read &&
           VerifyTextSignature(raw);
}

bool TCryptography::VerifyTextSignature(const QByteArray& raw) {
    const QStringList lines = splitLines(decodeText(raw, false));
    if (lines.isEmpty() || !lines.first().startsWith(SignaturePrefix))
        return false;
    const QString encrypted = lines.first().mid(SignaturePrefix.size());
    // The signed content starts right after the signature line and its CR LF.
    const qsizetype contentStart =
        (raw.startsWith(Utf8Bom) ? Utf8Bom.size() : 0) + lines.first().toUtf8().size() + CrLf.size();
    if (raw.size() < contentStart)
        return false;
    try {
        const QByteArray expected = HexToBytes(DecryptW(encrypted));
        int error = WinError::Success;
        return VerifyMD5Signature(expected, raw.mid(contentStart), error);
    } catch (const ECryptography&) {
        return false; // a damaged signature line: the file simply does not verify
    } catch (const EHexConversion&) {
        return false;
    }
}
