#include "support/run_fixture.h"

namespace kestrama::testing {

RunFixture::RunFixture() {
    roots.LeftDir = left.nativeRoot() + '/';
    roots.RightDir = right.nativeRoot() + '/';
}

RunContext RunFixture::context() {
    return {list, view, prompter, clipboard, yield, guard, roots, *directories, *contents, *files};
}

int RunFixture::addRow(const QByteArray& leftName, const QByteArray& rightName,
                       const QString& marker, const char* leftStamp, const char* rightStamp) {
    list.appendRow(leftName);
    const int row = list.size() - 1;
    list.setRightNative(row, rightName);
    list.setMarker(row, marker);
    list.setLeftStamp(row, StampText::fromString(QString::fromLatin1(leftStamp)));
    list.setRightStamp(row, StampText::fromString(QString::fromLatin1(rightStamp)));
    return row;
}

}  // namespace kestrama::testing
