#pragma once

#include "FramelessDialog.h"

class QLabel;

// Shows the product name, the logo and the client version. Frameless with a
// transparent background and a soft shadow; moves with the mouse. Modal, GUI
// thread only. exec() returns 2 through the close button and 0 for Escape.
class AboutDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit AboutDlg(QWidget* parent = nullptr);

    // Shows the version text beside "版本".
    void SetVersion(const QString& version);

private slots:
    void on_closeBtn_clicked();

private:
    void SetupForm();

    QLabel* versionNumLab_ = nullptr;
};
