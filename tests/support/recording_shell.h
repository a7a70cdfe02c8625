#pragma once

#include <QList>
#include <QUrl>

#include "platform/desktop_shell.h"

namespace kestrama::testing {

// Records what would have been opened instead of starting a browser or mail program.
class RecordingShell final : public DesktopShell {
public:
    void open(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

}  // namespace kestrama::testing
