// Mutated files: every load either succeeds or fails cleanly, in bounded time, under the sanitizers.
#include "gpx/model/UGpxFile.h"
#include "support/TestEnvironment.h"
#include "tools/gpx/UGpxGenerator.h"

#include <QFile>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
constexpr int Mutations = 20000;

// Pieces that change what the parser sees when they land in the wrong place.
const char* const Pieces[] = {"<",
                              ">",
                              "&",
                              "&amp;",
                              "&#0;",
                              "&#x110000;",
                              "]]>",
                              "<![CDATA[",
                              "<!--",
                              "-->",
                              "\"",
                              "'",
                              "/>",
                              "</trkpt>",
                              "<trkpt>",
                              "<?x ",
                              "<!DOCTYPE gpx [<!ENTITY e \"x\">]>",
                              "\xff\xfe",
                              "\xc3",
                              "\0",
                              "e400",
                              "-90"};

// Characters that keep a file well-formed where a digit or letter stood, but not its values.
const char Values[] = "0123456789-.eE+ xnaNIf";

QByteArray mutate(QByteArray bytes, std::mt19937& random) {
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const auto at = std::uniform_int_distribution<qsizetype>(0, bytes.size() - 1)(random);
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 5:
        case 6:
        case 7:
        case 8: { // change a value: a number, a time, a name
            qsizetype i = at;
            while (i < bytes.size() && !std::isalnum(static_cast<unsigned char>(bytes[i])))
                ++i;
            if (i < bytes.size())
                bytes[i] = Values[std::uniform_int_distribution<size_t>(0, sizeof Values - 2)(random)];
            break;
        }
        case 0: // flip a byte
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(random)));
            break;
        case 1: // drop a run
            bytes.remove(at, std::uniform_int_distribution<qsizetype>(1, 40)(random));
            break;
        case 2: { // insert a piece
            const char* piece = Pieces[std::uniform_int_distribution<size_t>(0, std::size(Pieces) - 1)(random)];
            bytes.insert(at, QByteArray(piece, std::max<qsizetype>(1, qstrlen(piece))));
            break;
        }
        case 3: // repeat a run elsewhere
            bytes.insert(std::uniform_int_distribution<qsizetype>(0, bytes.size())(random),
                         bytes.mid(at, std::uniform_int_distribution<qsizetype>(1, 200)(random)));
            break;
        case 4: // cut off, as a recording that stopped
            bytes.truncate(at);
            break;
        default:
            break;
        }
    }
    return bytes;
}

TEST(GpxMutation, EveryLoadSucceedsOrFailsCleanly) {
    const QByteArray seeds[] = {
        GpxGenerator::Generate(40),
        "<?xml version=\"1.0\"?>\r\n<g:gpx xmlns:g=\"x\"><g:metadata><g:name><![CDATA[n]]></g:name></g:metadata>\r\n"
        "<g:trk><g:name>t</g:name><g:trkseg><g:trkpt lat=\"1\" lon=\"2\"><g:ele>3</g:ele><g:time>2020-01-01T00:00:00Z"
        "</g:time><g:extensions><k:KeloTPExt><k:vel>1</k:vel></k:KeloTPExt></g:extensions></g:trkpt>"
        "<g:trkpt lat='1.1' lon='2.1'><!--c--></g:trkpt></g:trkseg></g:trk><g:rte><g:rtept lat=\"3\" "
        "lon=\"4\"/></g:rte>"
        "</g:gpx>",
    };
    TempFolder dir;
    const QString name = dir.file("m.gpx");
    // Every file is written over the last at one size, padded with line ends (white space after
    // the root, or more of a cut-off file): truncating a file costs far more than reading it.
    const qsizetype size = 2 * std::max(seeds[0].size(), seeds[1].size());
    std::mt19937 random(4711);
    int loaded = 0;
    for (int i = 0; i < Mutations; ++i) {
        QByteArray bytes = mutate(seeds[i % std::size(seeds)], random).left(size);
        bytes.append(size - bytes.size(), '\n');
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        TGpxFile gpx;
        if (!gpx.LoadFromGpxFile(name)) {
            ASSERT_FALSE(gpx.LoadErrorReason().isEmpty()) << i;
            continue;
        }
        ++loaded;
        for (auto& track : gpx.Tracks()) {
            track->SetSpeedPedestrian(4);
            if (track->LoadWayPointData(nullptr)) {
                ASSERT_TRUE(std::isfinite(track->CalculateLength()) && std::isfinite(track->GetTotalAscent()) &&
                            std::isfinite(track->CalculateDuration(0)))
                    << i;
            }
        }
        for (auto& route : gpx.Routes())
            (void)route->LoadWayPointData(nullptr);
    }
    // The run means something only when both outcomes occur often.
    EXPECT_GT(loaded, Mutations / 20);
    EXPECT_LT(loaded, Mutations - Mutations / 20);
}
} // namespace
