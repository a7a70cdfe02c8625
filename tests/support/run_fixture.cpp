/*
 * Sets up the fixture's run: the constructor points both roots at the temporary trees with a
 * trailing '/', context() bundles the members into a RunContext, and drops go through
 * takeDroppedFolder as the window hands them over.
 */
#include "support/run_fixture.h"

#include "intake/folder_drop.h"
#include "support/list_rows.h"

using kestrama::Side;

namespace kestrama::testing {

RunFixture::RunFixture() {
    roots.root(Side::Left) = left.nativeRoot() + '/';
    roots.root(Side::Right) = right.nativeRoot() + '/';
}

// Dereferences the collaborator pointers when called, so a test must repoint them before taking
// the context.
RunContext RunFixture::context() {
    return {list,  view,         *messages, clipboard, yield, guard,
            roots, *directories, *contents, *files,    speed, settings};
}

int RunFixture::addRow(const QByteArray& leftName, const QByteArray& rightName,
                       const QString& marker, const char* leftStamp, const char* rightStamp) {
    return testing::addRow(list, leftName, rightName, marker, leftStamp, rightStamp);
}

void RunFixture::drop(const QByteArray& folder, Side side) {
    RunContext ctx = context();
    takeDroppedFolder(ctx, {folder}, side);
}

void RunFixture::dropBoth() {
    dropLeft(left.nativeRoot());
    dropRight(right.nativeRoot());
}

}  // namespace kestrama::testing
