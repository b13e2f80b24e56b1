// Writes the program's icons for installing, from the same drawing as the
// window's icon: hicolor/<n>x<n>/apps/<id>.png for each size and
// hicolor/scalable/apps/<id>.svg; and, for each file type named, the same
// images as that type's icon under mimetypes/ (the program's files show the
// program's picture).
//   make_icons OUTPUT_DIR APP_ID [MIME_ICON_NAME]...
#include <QDir>
#include <QFile>

#include <cstdio>

#include "KalvoIcon.h"

namespace {

// The icon at every size, as name in the theme's context (apps, mimetypes).
bool WriteIcons(const QString& root, const QString& context, const QString& name)
{
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/%3").arg(root).arg(size).arg(context);
        if (!QDir().mkpath(dir) || !IconImage(size).save(dir + "/" + name + ".png")) return false;
    }
    const QString scalable = root + "/scalable/" + context;
    QFile svg(scalable + "/" + name + ".svg");
    if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly)) return false;
    return svg.write(IconSvg().toUtf8()) > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR APP_ID [MIME_ICON_NAME]...\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    if (!WriteIcons(root, "apps", QString::fromLocal8Bit(argv[2]))) return 1;
    for (int i = 3; i < argc; ++i) {
        if (!WriteIcons(root, "mimetypes", QString::fromLocal8Bit(argv[i]))) return 1;
    }
    return 0;
}
