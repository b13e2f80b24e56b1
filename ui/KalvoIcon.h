// The program's icon, drawn from one description: the window's icon, the
// installed PNG icons of every size and the scalable SVG all come from here,
// so they cannot drift apart.
#pragma once

#include <QImage>
#include <QString>

/// The icon drawn at size x size pixels.
QImage IconImage(int size);
/// The icon as an SVG document (drawn as at 32 pixels, scalable).
QString IconSvg();
