#include "support/sync_fixture.h"

#include "sync/abgleichen.h"

namespace kestrama::testing {

SyncFixture::SyncFixture() {
    messages = &boxPrompter;
    files = &seamedFiles;
}

int SyncFixture::rowOf(const QByteArray& name) {
    for (int row = 0; row < list.size(); ++row)
        if (list.leftNative(row) == name) return row;
    for (int row = 0; row < list.size(); ++row)
        if (list.rightNative(row) == name) return row;
    return -1;
}

void SyncFixture::mark(const QByteArray& name, const QString& marker) {
    const int row = rowOf(name);
    if (row < 0) qFatal("no row %s", name.constData());
    list.setMarker(row, marker);
}

void SyncFixture::synchronise() {
    RunContext ctx = context();
    runSynchronisation(ctx);
}

}  // namespace kestrama::testing
