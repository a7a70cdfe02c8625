/*
 * DesktopShell implementation that hands URLs to Qt's desktop services.
 */
#pragma once

#include "platform/desktop_shell.h"

namespace kestrama {

class QtDesktopShell final : public DesktopShell {
public:
    void open(const QUrl& url) override;
};

}  // namespace kestrama
