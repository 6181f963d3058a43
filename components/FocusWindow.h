#pragma once

#include "LayeredWindow.h"

// The floating window that shows the focus frame: a tool-tip-type top-level
// that never takes input, focus or activation and stays above our windows.
class TFocusWindow final : public LayeredWindow {
    Q_OBJECT
public:
    TFocusWindow();

    // Keeps the frame stacked with the form it decorates (X11 and Wayland).
    void attachTo(QWidget* form);
};
