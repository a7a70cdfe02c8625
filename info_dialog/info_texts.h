#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

namespace kestrama {

// The text of the info window. Lines are separated by "\r", paragraphs by "\r\r";
// year is the current year as four digits.
QString infoText(const QString& year);

// The e-mail to the support address, its subject naming the program's and the system's
// version, as ShellOpen receives it (blanks unencoded).
QString supportMailTarget(const QString& osVersionText);

// What the web and e-mail buttons of the info window start.
QString webButtonToolTip(const char* address);
QString mailButtonToolTip();

// Where the info window opens: the top left corner of a screen of 640 x 480 pixels or less
// in either direction, centred on a larger one.
QPoint infoFormPosition(const QRect& screen, const QSize& window);

}  // namespace kestrama
