/*
 * Builds the German report of a comparison run from the outcome's counts and shows it in a Yes/No
 * box, copying the list to the clipboard on Yes. Each mode maps to a table of count lines
 * addressed through member pointers. reportText walks that table and prints only the nonzero
 * counts, or a single all-identical line when the mode's equal count matches the row count.
 */
#include "comparison/comparison_report.h"

#include <QStringList>
#include <span>

#include "comparison/clipboard_export.h"
#include "run/run_context.h"
#include "run/status.h"

namespace kestrama {

namespace {

// Pairs one count of the outcome with the words printed right after its number.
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

// What the report says for a mode: its heading, which count means "all equal", its lines.
struct ReportShape {
    const char* heading;  // UTF-8
    qint32 ComparisonOutcome::*equal;
    std::span<const CountLine> lines;
};

// The heading is followed by the row count, and equal names the count that, when it reaches
// rowCount, means nothing differs.
ReportShape shapeOf(CompareMode mode) {
    switch (mode) {
        case CompareMode::Binary:
            return {"Ergebnis des Binärvergleichs von ", &ComparisonOutcome::identical,
                    kBinaryLines};
        case CompareMode::Age:
            return {"Ergebnis des Versionsvergleichs von ", &ComparisonOutcome::sameAge, kAgeLines};
    }
    return {};
}

}  // namespace

QString reportText(const ComparisonOutcome& outcome) {
    const QString underline(60, u'_');
    const ReportShape shape = shapeOf(outcome.mode);
    QStringList lines;
    lines << QString::fromUtf8(shape.heading) + QString::number(outcome.rowCount) +
                 QStringLiteral(" Dateien:")
          << underline << QString();
    // Binary with rowCount 40 and identical 40 prints only the identical line. With identical 38
    // and orphans 2 it prints "2 Dateien sind verwaist." and "38 Dateien sind absolut identisch."
    if (outcome.*shape.equal == outcome.rowCount) {
        lines << QStringLiteral("Beide Verzeichnisse sind vollkommen identisch!");
    } else {
        for (const CountLine& line : shape.lines) {
            const qint32 count = outcome.*line.count;
            // Zero counts are left out, so a mode's lines appear in table order with gaps.
            if (count != 0) lines << QString::number(count) + QString::fromUtf8(line.words);
        }
    }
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
    // Resetting the progress and enabling the compare button happen whether or not the user chose
    // to copy.
    ctx.view.setProgress(0);
    common::EnableCompareBtn(ctx.view, true);
}

}  // namespace kestrama
