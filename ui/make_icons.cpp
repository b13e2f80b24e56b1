// Writes the program's icons for installing, from the same drawing as the
// window's icon: hicolor/<n>x<n>/apps/<id>.png for each size and
// hicolor/scalable/apps/<id>.svg.
//   make_icons OUTPUT_DIR APP_ID
#include <QDir>
#include <QFile>

#include <cstdio>

#include "KalvoIcon.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR APP_ID\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    const QString id = QString::fromLocal8Bit(argv[2]);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(dir) || !IconImage(size).save(dir + "/" + id + ".png")) return 1;
    }
    const QString scalable = root + "/scalable/apps";
    QFile svg(scalable + "/" + id + ".svg");
    if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly)) return 1;
    return svg.write(IconSvg().toUtf8()) > 0 ? 0 : 1;
}
