#include <QSet>
#include <QTest>

#include "list/comparison_list.h"
#include "list/markers.h"
#include "support/test_registry.h"
#include "sync/sync_actions.h"

using kestrama::Marker;
using kestrama::RowAction;

Q_DECLARE_METATYPE(kestrama::RowAction)

namespace {

// The action a text written into a row's marker cell asks for: a text comes in only at
// the list's generic cell edge, and the run reads the row's marker.
RowAction actionOfCell(const QString& text) {
    kestrama::ComparisonList list;
    list.appendRow("a");
    list.setText(0, kestrama::ListColumn::Marker, text);
    return kestrama::actionOf(list.marker(0));
}

}  // namespace

// The contract between the comparison, the row menu and the synchronisation: which marker
// text makes the synchronisation do what.
class SyncMarkersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void markerTextDecidesTheAction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RowAction>("action");
        const struct {
            const char* text;
            RowAction action;
        } cases[] = {
            {"-->", RowAction::CopyToRight},
            {"<--", RowAction::CopyToLeft},
            {"X->", RowAction::DeleteRight},
            {"<-X", RowAction::DeleteLeft},
            {"XX", RowAction::DeleteBoth},
            {"][", RowAction::None},
            {"=", RowAction::None},
            {"<>", RowAction::None},
            {"<", RowAction::None},
            {">", RowAction::None},
            {"?", RowAction::None},
            {"? -->", RowAction::None},
            {"? <--", RowAction::None},
            {"!", RowAction::None},
            {"", RowAction::None},
            // Only the exact text counts: near misses ask for no file operation.
            {" -->", RowAction::None},
            {"--> ", RowAction::None},
            {"x->", RowAction::None},
            {"xx", RowAction::None},
            {"->", RowAction::None},
        };
        for (const auto& c : cases)
            QTest::addRow("'%s'", c.text) << QString::fromUtf8(c.text) << c.action;
    }
    void markerTextDecidesTheAction() {
        QFETCH(QString, text);
        QFETCH(RowAction, action);
        QCOMPARE(actionOfCell(text), action);
    }

    // Every entry's own text leads back to the entry's action, and no two entries share a
    // text except where the table means one marker for two writers.
    void everyMarkerTextMapsToItsAction() {
        QSet<QString> seen;
        for (const kestrama::MarkerEntry& entry : kestrama::kMarkers) {
            const QString& text = kestrama::markerText(entry.marker);
            QCOMPARE(text, QString::fromUtf16(entry.text));
            QCOMPARE(actionOfCell(text), entry.action);
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen.insert(text);
        }
    }

    // The age comparison's proposals are the synchronisation's copies.
    void ageProposalsAreCopies() {
        QCOMPARE(kestrama::actionOf(Marker::CopyToRight), RowAction::CopyToRight);
        QCOMPARE(kestrama::actionOf(Marker::CopyToLeft), RowAction::CopyToLeft);
        for (const kestrama::MarkerEntry& entry : kestrama::kMarkers) {
            if (entry.writtenBy & kestrama::ByAgeComparison && entry.action != RowAction::None)
                QVERIFY(entry.action == RowAction::CopyToRight ||
                        entry.action == RowAction::CopyToLeft);
        }
    }

    // Each menu item writes the marker its caption begins with.
    void menuItemsWriteTheirCaptionsMarker() {
        for (qint16 index = 0; index <= 11; ++index) {
            const Marker marker = kestrama::markerForMenuItem(index);
            const QString caption = kestrama::menuItemCaption(index);
            if (marker == Marker::Empty) continue;
            QVERIFY(caption.startsWith(kestrama::markerText(marker) + QLatin1Char(' ')));
            QVERIFY(kestrama::kMarkers[std::size_t(marker)].writtenBy & kestrama::ByRowMenu);
        }
    }
};

KESTRAMA_REGISTER_TEST(SyncMarkersTest);
#include "test_sync_markers.moc"
