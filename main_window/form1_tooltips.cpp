/*
 * Sets or clears the tooltips of the window's controls from one table of control and text pairs,
 * then does the same for each compare-mode option with the text its mode's option carries. The
 * controls and the status bar's panels must already exist when it is called, since the table reads
 * them without a null check.
 */
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "main_window/form1.h"
#include "main_window/liste_view.h"
#include "main_window/status_bar.h"
#include "platform/message_prompter.h"

void Form1::LoadToolTips(bool show) {
    const struct {
        QWidget* control;
        QString text;
    } table[] = {
        {Liste,
         QStringLiteral(
             "Die zu vergleichenden Verzeichnisse zunächst in die linke und dann in die rechte "
             "Spalte ziehen.")},
        {button(BtnIndex::Synchronise),
         QStringLiteral("Führt den Datenabgleich abhängig von der Relationsliste durch.")},
        {button(BtnIndex::Compare),
         QStringLiteral("Startet den Vergleich der Dateien in den beiden Verzeichnissen.")},
        {button(BtnIndex::End), QStringLiteral("Beendet das Programm.")},
        {button(BtnIndex::Help), QStringLiteral("Gibt Zusatzinfos über das Programm")},
        {Pbar, QStringLiteral("Zeigt den aktuellen Verarbeitungsstand an.")},
        {Sbar->panel(1), QStringLiteral("Anzahl der Dateien in der Liste.")},
        {Sbar->panel(2), QStringLiteral("Programmstatus und Hinweise für den Anwender.")},
        {ToolTipCheck, QStringLiteral("Schaltet die Tooltips ein oder aus")},
        {SpeedCheck, QStringLiteral("Erhöht die Performance von ") + kestrama::productName() +
                         QStringLiteral(" zu Lasten anderer Tasks.")},
    };
    // Hiding sets an empty tooltip rather than leaving the old one, so a call with false after a
    // call with true removes every text set here, and repeating a call with the same flag gives
    // the same result.
    for (const auto& entry : table) entry.control->setToolTip(show ? entry.text : QString());
    // Each mode in kCompareModes gets its tooltip from its own option, whose index picks the radio
    // button, so a mode added there needs no row in the table above.
    for (const kestrama::CompareMode mode : kestrama::kCompareModes) {
        const kestrama::CompModeOption shown = kestrama::compModeOption(mode);
        modeOption(shown.index)->setToolTip(show ? QString::fromUtf8(shown.toolTip) : QString());
    }
}
