#pragma once

#include <QWidget>

namespace kestrama {
class DesktopShell;
}

// The modeless info window: what the program is, its version, and links to the maker.
class InfoForm final : public QWidget {
    Q_OBJECT

public:
    explicit InfoForm(kestrama::DesktopShell& shell);

private:
    kestrama::DesktopShell& shell_;
};
