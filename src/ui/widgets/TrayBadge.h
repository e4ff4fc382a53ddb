// The tray icon with the number of new items on it: the SVG picture at whatever size the tray
// asks for, drawn at that size, and a small round badge with the number at its top right
// corner, so that both stay sharp in a 16-pixel panel and in a 64-pixel one.
#pragma once

#include <QIcon>
#include <QRect>
#include <QString>

class QPainter;

namespace traybadge {

// The badge's text: empty for no badge (0 or less), "1" to "9", and "9+" above nine.
QString BadgeText(int count);

// Where the badge goes on an icon drawn into iconRect; empty when count shows no badge.
QRect BadgeRect(const QRect& iconRect, int count);

// Draws the badge for count onto an icon already drawn into iconRect.
void PaintBadge(QPainter& painter, const QRect& iconRect, int count);

// The picture at svgPath (a file or a resource), with the badge when count is above 0. A
// picture that cannot be read gives a null icon.
QIcon BadgedIcon(const QString& svgPath, int count);

}  // namespace traybadge
