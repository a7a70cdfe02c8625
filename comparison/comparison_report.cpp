#include "comparison/comparison_report.h"

#include <QStringList>

#include "comparison/clipboard_export.h"
#include "run/run_context.h"
#include "run/status.h"

namespace kestrama {

namespace {

struct CountLine {
    qint32 ComparisonOutcome::*count;
    const char* words;  // UTF-8, beginning with a blank
};

constexpr CountLine kBinaryLines[] = {
    {&ComparisonOutcome::orphans, " Dateien sind verwaist."},
    {&ComparisonOutcome::unreadable, " Dateien konnten nicht gelesen werden."},
    {&ComparisonOutcome::lengthDiffers, " Dateien haben eine unterschiedliche Länge."},
    {&ComparisonOutcome::sameSizeDiffers, " Dateien sind zwar gleich groß, aber nicht identisch."},
    {&ComparisonOutcome::identical, " Dateien sind absolut identisch."},
};

constexpr CountLine kAgeLines[] = {
    {&ComparisonOutcome::orphans, " Dateien sind verwaist."},
    {&ComparisonOutcome::ageDiffers, " Dateien haben ein unterschiedliches Alter."},
    {&ComparisonOutcome::sameAge, " Dateien haben ein gleiches Alter."},
};

template <std::size_t Size>
void appendCountLines(QStringList& lines, const ComparisonOutcome& outcome,
                      const CountLine (&table)[Size]) {
    for (const CountLine& line : table) {
        const qint32 count = outcome.*line.count;
        if (count != 0) lines << QString::number(count) + QString::fromUtf8(line.words);
    }
}

}  // namespace

QString reportText(const ComparisonOutcome& outcome) {
    const QString underline(60, u'_');
    QStringList lines;
    const bool binary = outcome.mode == CompareMode::Binary;
    lines << (binary ? QStringLiteral("Ergebnis des Binärvergleichs von ")
                     : QStringLiteral("Ergebnis des Versionsvergleichs von ")) +
                 QString::number(outcome.rowCount) + QStringLiteral(" Dateien:")
          << underline << QString();
    const qint32 equal = binary ? outcome.identical : outcome.sameAge;
    if (equal == outcome.rowCount)
        lines << QStringLiteral("Beide Verzeichnisse sind vollkommen identisch!");
    else if (binary)
        appendCountLines(lines, outcome, kBinaryLines);
    else
        appendCountLines(lines, outcome, kAgeLines);
    lines << underline << QString()
          << QStringLiteral(
                 "Möchten Sie die Vergleichsliste jetzt in die Zwischenablage kopieren?");
    return lines.join(u'\r');
}

void reportAndExport(RunContext& ctx, const ComparisonOutcome& outcome) {
    const QString text = reportText(outcome);
    common::SetStatus(ctx.view, 2, outcome.modeWord() + QStringLiteral("vergleich fertig!"));
    const MessageRequest box = productBox(text, MessageIcon::Information, MessageButtons::YesNo);
    if (ctx.prompter.ask(box) == MessageAnswer::Yes) {
        common::SetStatus(ctx.view, 2,
                          QStringLiteral("Liste wird in die Zwischenablage kopiert ..."));
        ctx.clipboard.setPlainText(clipboardText(ctx.list, ctx.view, outcome.rowCount));
        common::SetStatus(ctx.view, 2, QStringLiteral("Fertig."));
    }
    ctx.view.setProgress(0);
    common::EnableCompareBtn(ctx.view, true);
}

}  // namespace kestrama
