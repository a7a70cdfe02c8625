#pragma once

#include <QRect>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

namespace kestrama {
class ClickableImage;
class DesktopShell;
}  // namespace kestrama

// The modeless info window: what the program is, its version, and links to the maker.
// A top-level window of its own, so that it may stay open after the main window has closed.
class InfoForm final : public QWidget {
    Q_OBJECT

public:
    // screen: the geometry of the screen it opens on, which decides its placement.
    InfoForm(kestrama::DesktopShell& shell, const QRect& screen);

    void Btn_Click(qint16 index);
    void Image1_Click();

private:
    void createControls();
    void Form_Load(const QRect& screen);
    void LoadToolTips();

    kestrama::DesktopShell& shell_;
    std::array<QLabel*, 1> Label{};
    std::array<QPushButton*, 5> Btn{};
    kestrama::ClickableImage* Image1 = nullptr;
};
