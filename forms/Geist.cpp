/*
 * Builds lists of icons from SVG resources. Each picture is made at the list's base size and at
 * twice that size, either drawn with Qt SVG when it is built in, or loaded from PNG files at a
 * matching path. TImageList keeps the icons in the order given, and icon() returns an empty QIcon
 * for an index outside that range. geist() is the program's fixed list of thirteen pictures, each
 * named by its place in the list.
 */
#include "Geist.h"

#include <QPainter>
#include <QPixmap>
#if defined(ORVELIN_HAVE_SVG)
#include <QSvgRenderer>
#endif

#if defined(ORVELIN_HAVE_SVG)
QIcon iconFromSvg(const QString& svgResource, std::initializer_list<int> sizes) {
    QSvgRenderer renderer(svgResource);
    QIcon icon;
    // A resource that fails to load gives an empty icon rather than blank pixmaps.
    if (!renderer.isValid()) return icon;
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        // Filled first so that parts the picture leaves undrawn stay see-through.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
#else
// Without Qt SVG the same pictures come as PNGs, drawn from the SVGs
// beforehand: ":/icons/NAME.svg" is ":/icons/png/NAME-SIZE.png".
QIcon iconFromSvg(const QString& svgResource, std::initializer_list<int> sizes) {
    QString stem = svgResource;
    // ":/icons/copy.svg" becomes ":/icons/png/copy.svg", then loses ".svg"; for a size of 16 the
    // file read is ":/icons/png/copy-16.png".
    stem.replace(QStringLiteral(":/icons/"), QStringLiteral(":/icons/png/")).chop(4);
    QIcon icon;
    for (const int size : sizes) icon.addFile(QStringLiteral("%1-%2.png").arg(stem).arg(size), QSize(size, size));
    return icon;
}
#endif

TImageList::TImageList(QStringList svgResources) {
    for (const QString& resource : svgResources)
        icons_.append(iconFromSvg(resource, {kImageSize, 2 * kImageSize}));
}

QIcon TImageList::icon(int index) const {
    // An index out of range gives an empty icon instead of failing.
    return index >= 0 && index < icons_.size() ? icons_.at(index) : QIcon();
}

TImageList TImageList::geist() {
    return TImageList({
        QStringLiteral(":/icons/floppy-disk.svg"),
        QStringLiteral(":/icons/copy.svg"),
        QStringLiteral(":/icons/paste.svg"),
        QStringLiteral(":/icons/open-folder.svg"),
        QStringLiteral(":/icons/flag-ru.svg"),
        QStringLiteral(":/icons/flag-gb.svg"),
        QStringLiteral(":/icons/padlock-closed.svg"),
        QStringLiteral(":/icons/padlock-closed-outline.svg"),
        QStringLiteral(":/icons/padlock-open.svg"),
        QStringLiteral(":/icons/padlock-open-outline.svg"),
        QStringLiteral(":/icons/door.svg"),
        QStringLiteral(":/icons/door-outline.svg"),
        QStringLiteral(":/icons/keys.svg"),
    });
}
