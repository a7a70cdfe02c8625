/*
 * Composes the German texts of the info window and its placement. infoText joins the product line,
 * the rights line and the maker's paragraphs with "\r\r". The list inside those paragraphs is held
 * together with single '\r' breaks. The remaining functions build the mail target, the button
 * tooltips, and the window's top-left corner from the screen and window sizes.
 */
#include "info_dialog/info_texts.h"

#include <QStringList>

#include "platform/message_prompter.h"
#include "shell/maker_addresses.h"
#include "shell/version.h"

namespace kestrama {

namespace {

constexpr char kTagline[] = "Verzeichnisse vergleichen und abgleichen";
constexpr char kFirstYear[] = "2004";
constexpr QChar kCarriageReturn = u'\r';

QString productLine() {
    const QString tagline = QString::fromUtf8(kTagline);
    return productName() + QString::fromUtf8(" \u2013") +
           QUENSAMMLUNG::ChooseText(QStringLiteral(" "), !tagline.isEmpty(), QString()) + tagline +
           QUENSAMMLUNG::AppVersionText(0);
}

QString rightsLine(const QString& year) {
    // The range runs from kFirstYear to the year passed in, followed by the maker's name.
    return QString::fromUtf8("\u00a9 ") + QLatin1String(kFirstYear) + QStringLiteral(" - ") + year +
           QLatin1Char(' ') + QString::fromUtf8(kMakerName);
}

QString bulletList(const QStringList& items) {
    QStringList lines;
    for (const QString& item : items) lines << QString::fromUtf8("  \u2022 ") + item;
    // Items are joined by one '\r', so the whole list stays a single paragraph with a line for
    // each item.
    return lines.join(kCarriageReturn);
}

QString makerParagraphs() {
    const QStringList paragraphs = {
        QString::fromUtf8(
            "Kestrama ist Freeware: Sie dürfen das Programm privat und beruflich kostenlos nutzen "
            "und unverändert weitergeben. Die Nutzung geschieht auf eigene Gefahr; für Schäden an "
            "Ihren Daten wird keine Haftung übernommen."),
        QString::fromUtf8(
            "Wenn Ihnen Kestrama die Arbeit erleichtert, unterstützen Sie die Weiterentwicklung "
            "mit einem kleinen Beitrag. Als Dank erhalten Sie:"),
        bulletList({QString::fromUtf8("Nachricht über jede neue Version per E-Mail"),
                    QString::fromUtf8("bevorzugte Antworten auf Ihre Fragen"),
                    QString::fromUtf8("Ihren Namen in der Liste der Förderer")}),
        QString::fromUtf8(
            "Anregungen, Fehlerberichte und Wünsche sind jederzeit willkommen \u2013 schreiben "
            "Sie mir einfach!"),
    };
    // Two '\r' between paragraphs leave an empty line after the form swaps them for '\n'.
    return paragraphs.join(QString(2, kCarriageReturn));
}

}  // namespace

QString infoText(const QString& year) {
    const QString paragraphBreak(2, kCarriageReturn);
    return productLine() + paragraphBreak + rightsLine(year) + paragraphBreak + makerParagraphs();
}

QString supportMailTarget(const QString& osVersionText) {
    // The subject is not percent-encoded; its blanks are passed as they are.
    return QStringLiteral("mailto:") + QLatin1String(kSupportMailAddress) +
           QStringLiteral("?subject=") + productName() + QUENSAMMLUNG::AppVersionText(0) +
           QStringLiteral(" unter Linux ") + osVersionText;
}

QString webButtonToolTip(const char* address) {
    return QString::fromUtf8("... startet Ihren Web-Browser mit dem Ziel ") +
           QLatin1String(address);
}

QString mailButtonToolTip() {
    return QString::fromUtf8(
               "... startet Ihr E-Mail-Programm für eine Nachricht an mich unter ''") +
           QLatin1String(kSupportMailAddress) + QStringLiteral("''");
}

QPoint infoFormPosition(const QRect& screen, const QSize& window) {
    // Example: on a 1920 x 1080 screen a 500 x 400 window gets the offset (710, 340). On a 1024 x
    // 768 screen a 1100 x 500 window gets (-38, 134), so it starts left of the screen's edge.
    if (screen.height() <= 480 || screen.width() <= 640) return screen.topLeft();
    // Integer division truncates toward zero, also for a window larger than the screen.
    return screen.topLeft() +
           QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

}  // namespace kestrama
