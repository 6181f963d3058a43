#pragma once

#include <QSize>
#include <optional>

// Window decoration sizes of the system the program runs on.
struct SystemMetrics {
    int captionHeight = 26; // title bar
    int menuHeight = 20; // one row of menu bar
    int frameWidth = 4; // sizing frame
};

namespace vexa {

// The window's outer size corrected from the decorations the layout was made
// for (title bar 26, menu bar 20, frame 4) to the given ones. menuBarHeight is
// the height of the menu bar's rectangle, empty when it cannot be read; it is
// one less than menuHeight for a single row and larger when the bar wraps.
QSize formSizeCorrection(
    const QSize& size, bool hasMainMenu, const SystemMetrics& metrics, std::optional<int> menuBarHeight);

} // namespace vexa
