#include "support/run_fixture.h"

#include "intake/folder_drop.h"
#include "support/list_rows.h"
#include "support/url_data.h"

namespace kestrama::testing {

namespace {

// The drop position decides the side: left of the first column's edge is the left side.
constexpr int kFirstColumnWidth = 100;

}  // namespace

RunFixture::RunFixture() {
    roots.LeftDir = left.nativeRoot() + '/';
    roots.RightDir = right.nativeRoot() + '/';
}

RunContext RunFixture::context() {
    return {list, view, *messages, clipboard, yield, guard, roots, *directories, *contents, *files};
}

int RunFixture::addRow(const QByteArray& leftName, const QByteArray& rightName,
                       const QString& marker, const char* leftStamp, const char* rightStamp) {
    return testing::addRow(list, leftName, rightName, marker, leftStamp, rightStamp);
}

void RunFixture::dropLeft(const QByteArray& folder) {
    RunContext ctx = context();
    takeDroppedFolder(ctx, *urlData({folder}), 0, kFirstColumnWidth);
}

void RunFixture::dropRight(const QByteArray& folder) {
    RunContext ctx = context();
    takeDroppedFolder(ctx, *urlData({folder}), kFirstColumnWidth, kFirstColumnWidth);
}

void RunFixture::dropBoth() {
    dropLeft(left.nativeRoot());
    dropRight(right.nativeRoot());
}

}  // namespace kestrama::testing
