// How much memory a GPX file costs against its size when it is as dense as XML allows: files made
// of one kind of element written as briefly as possible (empty waypoints, tracks or points) and,
// for comparison, of the usual kinds. Each file is opened and every track and route read, as the
// GPX manager does; the figure is the peak memory of that against the file's size. Each shape
// runs in a process of its own (the program started again), so its peak is its own. The
// reader's budget for what it keeps is chosen from these figures; a file past it is refused
// ("loaded 0"), and then the figure shows what finding that out cost.
// bin/gpx_density_bench [MEGABYTES] (default 32); one line per shape:
// "shape NAME file_mb X loaded 0|1 peak_mb X peak_ratio X load_ms X".
#include "gpx/model/UGpxFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

struct TShape {
    const char* Name;
    const char* Open;  // after the root's start tag
    const char* Item;  // repeated until the file has its size
    const char* Close; // before the root's end tag
};

const TShape Shapes[] = {
    {"wpt_empty", "", "<wpt/>", ""},
    {"wpt_coordinates", "", "<wpt lat=\"47.1\" lon=\"11.2\"/>\n", ""},
    {"wpt_named", "", "<wpt lat=\"47.123456\" lon=\"11.123456\"><name>WP12345</name><sym>Flag</sym></wpt>\n", ""},
    {"geocache_empty", "", "<wpt><sym>Geocache</sym></wpt>", ""},
    {"wpt_text", "", "<wpt><name>n</name><desc>d</desc><sym>s</sym><type>t</type></wpt>", ""},
    {"trk_empty", "", "<trk/>", ""},
    {"rte_empty", "", "<rte/>", ""},
    {"trk_named", "", "<trk><name>n</name><desc>d</desc></trk>", ""},
    {"trkpt_empty", "<trk><trkseg>", "<trkpt/>", "</trkseg></trk>"},
    {"trkpt_named", "<trk><trkseg>", "<trkpt><name>n</name><desc>d</desc></trkpt>", "</trkseg></trk>"},
    {"rtept_empty", "<rte>", "<rtept/>", "</rte>"},
    {"trkpt_usual", "<trk><name>Day</name><trkseg>",
     "<trkpt lat=\"47.123456\" lon=\"11.123456\"><ele>512.3</ele><time>2020-01-01T10:00:00Z</time></trkpt>\n",
     "</trkseg></trk>"},
    {"trkseg_empty", "<trk>", "<trkseg/>", "</trk>"},
};

double rssMb(bool Peak) {
    if (Peak) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_maxrss) / 1024.0;
    }
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

bool writeShape(const QString& Path, const TShape& Shape, qint64 Bytes) {
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray head = QByteArray("<?xml version=\"1.0\"?><gpx version=\"1.1\">") + Shape.Open;
    const QByteArray tail = QByteArray(Shape.Close) + "</gpx>\n";
    const QByteArray item(Shape.Item);
    QByteArray block;
    while (block.size() < (1 << 20))
        block += item;
    file.write(head);
    qint64 left = Bytes - head.size() - tail.size();
    while (left >= block.size()) {
        file.write(block);
        left -= block.size();
    }
    for (; left >= item.size(); left -= item.size())
        file.write(item);
    file.write(tail);
    return true;
}

template <typename TPaths> void readPoints(TPaths& Paths) {
    for (auto& path : Paths)
        (void)path->LoadWayPointData(nullptr);
}

int measure(const TShape& Shape, int Megabytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shape.gpx");
    const qint64 bytes = qint64(Megabytes) << 20;
    if (!writeShape(path, Shape, bytes))
        return 1;
    const double before = rssMb(false);
    QElapsedTimer timer;
    timer.start();
    TGpxFile gpx;
    const bool loaded = gpx.LoadFromGpxFile(path);
    if (loaded) {
        readPoints(gpx.Tracks());
        readPoints(gpx.Routes());
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    const double peak = rssMb(true) - before;
    std::printf("shape %s file_mb %d loaded %d peak_mb %.1f peak_ratio %.2f load_ms %.0f\n", Shape.Name, Megabytes,
                loaded ? 1 : 0, peak, peak / double(Megabytes), elapsed);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        for (const TShape& shape : Shapes)
            if (std::strcmp(shape.Name, argv[2]) == 0)
                return measure(shape, std::atoi(argv[3]));
        return 2;
    }
    const QString megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("32");
    for (const TShape& shape : Shapes) {
        std::fflush(stdout);
        if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--one", shape.Name, megabytes}) != 0)
            return 1;
    }
    return 0;
}
