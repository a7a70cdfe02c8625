#include "sync_preparation.h"

#include <QByteArray>

#include "main_window/form1.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {

void prepareCopyToRight(WindowSession& session, const std::string& source,
                        const std::string& target) {
    makeDirectories(target);
    session.dropLeft(QByteArray::fromStdString(source));
    session.dropRight(QByteArray::fromStdString(target));
    session.selectModeOption(Form1::CompModeOptIndex::Age);
    session.compare();
    kestrama::ComparisonList& list = session.form().list();
    for (int row = 0; row < list.size(); ++row)
        if (list.rightNative(row).isEmpty()) list.setMarker(row, QStringLiteral("-->"));
}

}  // namespace kestrama::bench
