/*
 * Wires the run's prompter and file layer to the fixture's own objects, finds rows by name to mark
 * them, and runs the synchronisation with a fresh context.
 */
#include "support/sync_fixture.h"

#include "sync/abgleichen.h"

using kestrama::ListColumn;
using kestrama::Side;

namespace kestrama::testing {

SyncFixture::SyncFixture() {
    messages = &boxPrompter;
    files = &seamedFiles;
}

int SyncFixture::rowOf(const QByteArray& name) {
    for (int row = 0; row < list.size(); ++row)
        if (list.name(row, Side::Left) == name) return row;
    // Right names are searched only after every left name has missed.
    for (int row = 0; row < list.size(); ++row)
        if (list.name(row, Side::Right) == name) return row;
    return -1;
}

void SyncFixture::mark(const QByteArray& name, const QString& marker) {
    const int row = rowOf(name);
    if (row < 0) qFatal("no row %s", name.constData());
    list.setText(row, ListColumn::Marker, marker);
}

void SyncFixture::synchronise() {
    RunContext ctx = context();
    runSynchronisation(ctx);
}

}  // namespace kestrama::testing
