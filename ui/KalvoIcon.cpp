/*
 * Draws a framed sine wave either as pixels or as SVG text. Both outputs take colours, pen width
 * and curve points from one shape computed for a given size, so a change there reaches both. The
 * frame and axis geometry is written out separately in each and must be changed in both.
 */
#include "KalvoIcon.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QVector>

#include <cmath>

namespace {

// A small sine over a light face, in a handful of flat colours.
struct IconShape {
    int size = 0;
    QColor frame{0, 0, 128};
    QColor face{255, 255, 224};
    QColor axis{128, 128, 128};
    QColor wave{192, 0, 0};
    double wavePen = 1.0;
    QVector<QPointF> wavePoints;  // one period across the face
};

IconShape ShapeAt(int size)
{
    IconShape shape;
    shape.size = size;
    shape.wavePen = size > 16 ? 2.0 : 1.0;
    const double amplitude = size * 0.35;
    for (int x = 1; x < size - 1; ++x) {
        // The first point has phase 0 and the last, x = size - 2, a full turn: at 32, x runs 1 to
        // 30 over a divisor of 29. The sine is subtracted because y grows downwards.
        shape.wavePoints << QPointF(x, size / 2.0 - amplitude * std::sin(2.0 * M_PI * (x - 1) / (size - 3)));
    }
    return shape;
}

}  // namespace

QImage IconImage(int size)
{
    const IconShape shape = ShapeAt(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, size > 16);
    painter.setPen(QPen(shape.frame, 1));
    painter.setBrush(shape.face);
    painter.drawRect(0, 0, size - 1, size - 1);
    painter.setPen(QPen(shape.axis, 1));
    painter.drawLine(1, size / 2, size - 2, size / 2);
    QPainterPath wave;
    wave.addPolygon(shape.wavePoints);
    painter.setPen(QPen(shape.wave, shape.wavePen));
    // Otherwise the face brush would fill the curve's lobes and cover parts of the axis.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);
    return image;
}

QString IconSvg()
{
    constexpr int kDesignSize = 32;
    const IconShape shape = ShapeAt(kDesignSize);
    // Pixel centres, as the painter's one-pixel pens fall at 32 pixels.
    QString points;
    for (const QPointF& p : shape.wavePoints) points += QString::asprintf("%.3f,%.3f ", p.x(), p.y());
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
               "  <rect x=\"0.5\" y=\"0.5\" width=\"%2\" height=\"%2\" fill=\"%3\" stroke=\"%4\" stroke-width=\"1\"/>\n"
               "  <line x1=\"1\" y1=\"%5\" x2=\"%6\" y2=\"%5\" stroke=\"%7\" stroke-width=\"1\"/>\n"
               "  <polyline points=\"%8\" fill=\"none\" stroke=\"%9\" stroke-width=\"%10\"/>\n"
               "</svg>\n")
        .arg(kDesignSize)
        .arg(kDesignSize - 1)
        .arg(shape.face.name(), shape.frame.name())
        .arg(kDesignSize / 2 + 0.5)
        .arg(kDesignSize - 2)
        .arg(shape.axis.name(), points.trimmed(), shape.wave.name())
        .arg(shape.wavePen);
}
