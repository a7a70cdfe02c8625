#pragma once

#include <QUrl>

namespace kestrama {

// The desktop's "open" action: a browser for web pages and HTML files, the mail program
// for mailto: addresses. A test double records what would have been opened.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // Hands the address to the desktop and returns at once; failures are not reported.
    virtual void open(const QUrl& url) = 0;
};

}  // namespace kestrama
