#pragma once

#include "FramelessDialog.h"

// A small help window that tells how to get an account. Frameless with a soft
// shadow; deleted when closed. No buttons and no operations of its own.
// GUI thread only.
class HowGetAccountDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit HowGetAccountDlg(QWidget* parent);

private:
    void SetupForm();
};
