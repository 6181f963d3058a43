#pragma once

#include "ToolPage.h"

class ClickLabel;
class QFrame;

// The start page: the maker's logo and wordmark, and links to the maker's
// web site and e-mail address.
class StartPage final : public ToolPage {
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent);

    void iLogoClick(QObject* Sender);
    void imLogoTavolinClick(QObject* Sender);
    void lEmailClick(QObject* Sender);

    QFrame* Panel1 = nullptr;
    ClickLabel* iLogo = nullptr;
    ClickLabel* imLogoTavolin = nullptr;
    ClickLabel* Label34 = nullptr;
    ClickLabel* lEmail = nullptr;
};
