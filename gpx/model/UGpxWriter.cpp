#include "gpx/model/UGpxWriter.h"

#include "gpx/model/UGpxReader.h"
#include "gpx/model/UGpxReplace.h"
#include "platform/USmallFile.h"
#include "platform/UTextCodec1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace {
std::mutex writerMutex;
TWriteFunction writeFunction;

// Text in the file's encoding; nullopt when a character cannot be written in it.
class TEncoder {
public:
    explicit TEncoder(const std::string& Encoding) : FEncoding(Encoding) {}

    [[nodiscard]] bool Supported() const {
        return FEncoding == "UTF-8" || FEncoding == "UTF-16LE" || FEncoding == "UTF-16BE" || IsLatin1() || IsAscii() ||
               Is1252();
    }

    [[nodiscard]] std::optional<QByteArray> Encode(const QString& Text) const {
        if (FEncoding == "UTF-8")
            return Text.toUtf8();
        if (FEncoding == "UTF-16LE" || FEncoding == "UTF-16BE") {
            QStringEncoder encoder(FEncoding == "UTF-16LE" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            return QByteArray(encoder.encode(Text));
        }
        if (IsLatin1() || IsAscii()) {
            const char16_t limit = IsAscii() ? 0x7F : 0xFF;
            for (const QChar c : Text)
                if (c.unicode() > limit)
                    return std::nullopt;
            return Text.toLatin1();
        }
        if (Is1252()) {
            QByteArray bytes = Cp1252::encode(Text);
            if (Cp1252::decode(bytes) != Text)
                return std::nullopt;
            return bytes;
        }
        return std::nullopt;
    }

private:
    [[nodiscard]] bool IsLatin1() const {
        return FEncoding == "ISO-8859-1" || FEncoding == "LATIN1" || FEncoding == "ISO_8859-1";
    }
    [[nodiscard]] bool IsAscii() const { return FEncoding == "US-ASCII" || FEncoding == "ASCII"; }
    [[nodiscard]] bool Is1252() const {
        return FEncoding == "WINDOWS-1252" || FEncoding == "CP1252" || FEncoding == "X-CP1252";
    }

    std::string FEncoding;
};

// The characters XML 1.0 allows: TAB, LF, CR and from the blank on, without lone surrogates and
// U+FFFE / U+FFFF. Anything else would make the file unreadable.
QString allowedXml(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            out += Text[i];
            out += Text[++i];
        } else if (c == 0x9 || c == 0xA || c == 0xD ||
                   (c >= 0x20 && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF)) {
            out += Text[i];
        }
    }
    return out;
}

// One CDATA section holding the text; a "]]>" in it is split over two sections.
QString cdata(const QString& Text) {
    QString inner = allowedXml(Text);
    inner.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + inner + QStringLiteral("]]>");
}

// What a reading of the written element gives back: the first section's text with its line ends
// as the parser reports them, trimmed as the model trims it.
QString readBack(const QString& Text) {
    QString text = allowedXml(Text);
    const qsizetype split = text.indexOf(QLatin1String("]]>"));
    if (split >= 0)
        text.truncate(split + 2);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text.trimmed();
}

// One change of the file's bytes: Start..End replaced by Bytes (End == Start inserts).
struct TSplice {
    int64_t Start;
    int64_t End;
    QByteArray Bytes;
};

// Builds the splices of one element's name and desc in the file's encoding.
class TPlacer {
public:
    TPlacer(const TEncoder& Encoder, const std::string& RootPrefix, const QByteArray& Original)
        : FEncoder(Encoder), FPrefix(QString::fromStdString(RootPrefix)), FOriginal(Original) {}

    [[nodiscard]] QString Qualified(const char* Local) const {
        return FPrefix.isEmpty() ? QString::fromLatin1(Local) : FPrefix + u':' + QLatin1String(Local);
    }
    // A new element in the root's namespace (its prefix) holding one CDATA section.
    [[nodiscard]] QString Element(const char* Local, const QString& Text) const {
        const QString name = Qualified(Local);
        return u'<' + name + u'>' + cdata(Text) + QStringLiteral("</") + name + u'>';
    }

    // Name and desc of Layout: replaced where they are, else placed as the element's layout says.
    // CmtRule: the desc goes after a cmt child when there is one (paths).
    bool NameAndDesc(const TXmlLayout& Layout, const QString& Name, const QString& Description, bool CmtRule) {
        const TXmlChildPlace& name = Layout.Children[glcName];
        const TXmlChildPlace& desc = Layout.Children[glcDesc];
        const TXmlChildPlace& cmt = Layout.Children[glcCmt];
        const QString nameElement = Element("name", Name);
        const QString descElement = Element("desc", Description);
        // Where the name ends up: before this offset (-1: appended at the end).
        int64_t afterName = -1;
        if (name.Exists()) {
            if (!Replace(name.Start, name.End, nameElement))
                return false;
            afterName = name.NextNonText;
        } else if (Layout.FirstNonText >= 0) {
            if (!Insert(Layout.FirstNonText, nameElement + QStringLiteral("\r\n\t")))
                return false;
            afterName = Layout.FirstNonText;
        } else if (!Append(Layout, nameElement)) {
            return false;
        }
        if (desc.Exists())
            return Replace(desc.Start, desc.End, descElement);
        const int64_t before = CmtRule && cmt.Exists() ? cmt.NextNonText : afterName;
        return before >= 0 ? Insert(before, descElement + QStringLiteral("\r\n\t")) : Append(Layout, descElement);
    }

    // Inserts before the offset of a child that is not a text node.
    bool Insert(int64_t Offset, const QString& Text) { return Replace(Offset, Offset, Text); }

    bool Replace(int64_t Start, int64_t End, const QString& Text) {
        const std::optional<QByteArray> bytes = FEncoder.Encode(Text);
        if (!bytes)
            return false;
        Splices.push_back({Start, End, *bytes});
        return true;
    }

    // Appends as the element's last child; an empty-element tag is opened up for it.
    bool Append(const TXmlLayout& Layout, const QString& Text) {
        if (!Layout.EmptyTag()) {
            FAppended[Layout.ContentEnd] += Text;
            return true;
        }
        FAppendedEmpty.push_back(&Layout);
        FAppended[Layout.Start] += Text;
        return true;
    }

    // Splices for every append, after the inserts; false when an empty tag cannot be opened.
    bool Finish() {
        for (auto& appended : FAppended) {
            // Plain names: Clang before 16 refuses a lambda that captures a structured binding.
            const auto offset = appended.first;
            const QString& text = appended.second;
            const auto empty = std::find_if(FAppendedEmpty.begin(), FAppendedEmpty.end(),
                                            [offset](const TXmlLayout* layout) { return layout->Start == offset; });
            if (empty == FAppendedEmpty.end()) {
                if (!Replace(offset, offset, text))
                    return false;
                continue;
            }
            // "<name attributes/>" becomes "<name attributes>" + text + "</name>".
            const TXmlLayout& layout = **empty;
            const std::optional<QByteArray> close = FEncoder.Encode(QStringLiteral("/>"));
            const std::optional<QByteArray> open = FEncoder.Encode(QStringLiteral(">"));
            const std::optional<QByteArray> rest =
                FEncoder.Encode(text + QStringLiteral("</") + QString::fromStdString(layout.Name) + u'>');
            if (!close || !open || !rest)
                return false;
            const QByteArray tag = FOriginal.mid(layout.Start, layout.TagEnd - layout.Start);
            if (!tag.endsWith(*close))
                return false;
            Splices.push_back({layout.Start, layout.TagEnd, tag.left(tag.size() - close->size()) + *open + *rest});
        }
        return true;
    }

    std::vector<TSplice> Splices;

private:
    const TEncoder& FEncoder;
    QString FPrefix;
    const QByteArray& FOriginal;
    std::map<int64_t, QString> FAppended;
    std::vector<const TXmlLayout*> FAppendedEmpty;
};

QByteArray applied(const QByteArray& original, std::vector<TSplice> splices) {
    // Splices at one offset keep the order they were made in (name before desc).
    std::stable_sort(splices.begin(), splices.end(),
                     [](const TSplice& a, const TSplice& b) { return a.Start < b.Start; });
    QByteArray out;
    int64_t at = 0;
    for (const TSplice& splice : splices) {
        out += original.mid(at, splice.Start - at);
        out += splice.Bytes;
        at = std::max(at, splice.End);
    }
    out += original.mid(at);
    return out;
}

// The file's bytes, refusing a link: the writer never writes through one. A file larger than a GPX
// file holds is not read (the reader refuses it too).
bool readOriginal(const QString& fileName, QByteArray& bytes) {
    const QFileInfo info(fileName);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return SmallFile::Read(file, GpxReader::MaxFileBytes, bytes) == SmallFile::TResult::Read;
}

// Reads, changes, checks and replaces. Change builds the splices from the file's layout and
// answers the element's new name and desc as they must read back.
template <typename Change, typename Check> bool update(const QString& fileName, Change change, Check check) {
    try {
        QByteArray original;
        if (!readOriginal(fileName, original))
            return false;
        TGpxDocument before;
        QString reason;
        if (!GpxReader::ReadDocument(original, before, reason))
            return false;
        const TEncoder encoder(before.Stamp.Encoding);
        if (!encoder.Supported())
            return false;
        TPlacer placer(encoder, before.RootPrefix, original);
        if (!change(before, placer) || !placer.Finish())
            return false;
        const QByteArray written = applied(original, placer.Splices);
        // The new file must read, with the texts as written and nothing else lost.
        TGpxDocument after;
        if (!GpxReader::ReadDocument(written, after, reason) || after.Tracks.size() != before.Tracks.size() ||
            after.Routes.size() != before.Routes.size() || after.WayPoints.size() != before.WayPoints.size() ||
            !check(after))
            return false;
        TWriteFunction writer;
        {
            const std::lock_guard guard(writerMutex);
            writer = writeFunction;
        }
        return GpxReplace::ReplaceFile(fileName, written, writer);
    } catch (...) {
        return false;
    }
}
} // namespace

bool GpxWriter::UpdateMetadata(const QString& FileName, const QString& Name, const QString& Description) {
    return update(
        FileName,
        [&](const TGpxDocument& document, TPlacer& placer) {
            if (document.Metadata.Exists())
                return placer.NameAndDesc(document.Metadata, Name, Description, false);
            // A new metadata element, with name and then desc, before the root's first child that
            // is not text; no white space is added around it.
            const QString metadata = placer.Qualified("metadata");
            const QString element = u'<' + metadata + u'>' + placer.Element("name", Name) +
                                    placer.Element("desc", Description) + QStringLiteral("</") + metadata + u'>';
            return document.Root.FirstNonText >= 0 ? placer.Insert(document.Root.FirstNonText, element)
                                                   : placer.Append(document.Root, element);
        },
        [&](const TGpxDocument& document) {
            return document.Metadata.Exists() && document.Name.trimmed() == readBack(Name) &&
                   document.Description.trimmed() == readBack(Description);
        });
}

bool GpxWriter::UpdatePath(const QString& FileName, bool Track, int Ordinal, const QString& Name,
                           const QString& Description) {
    const auto element = [&](const TGpxDocument& document) -> const TGpxPathElement* {
        const std::vector<TGpxPathElement>& paths = Track ? document.Tracks : document.Routes;
        return Ordinal >= 0 && Ordinal < static_cast<int>(paths.size()) ? &paths[static_cast<size_t>(Ordinal)]
                                                                        : nullptr;
    };
    return update(
        FileName,
        [&](const TGpxDocument& document, TPlacer& placer) {
            const TGpxPathElement* path = element(document);
            return path && placer.NameAndDesc(path->Layout, Name, Description, true);
        },
        [&](const TGpxDocument& document) {
            const TGpxPathElement* path = element(document);
            return path && path->Name.trimmed() == readBack(Name) &&
                   path->Description.trimmed() == readBack(Description);
        });
}

void GpxWriter::SetWriteFunction(TWriteFunction Writer) {
    const std::lock_guard guard(writerMutex);
    writeFunction = std::move(Writer);
}

bool TGpxFile::UpdateGpxFile() {
    return !FFilePath.isEmpty() && GpxWriter::UpdateMetadata(FFilePath, FName, FDescription);
}

bool TGeoPath::UpdateGpxFile() {
    if (!FParent || FParent->FilePath().isEmpty())
        return false;
    return GpxWriter::UpdatePath(FParent->FilePath(), std::string_view(ElementName()) == "trk", FPlace.Ordinal, FName,
                                 FDescription);
}
