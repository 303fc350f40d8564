#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Tells the student that a newer client exists and asks whether to update now.
// Modal, GUI thread only. exec() returns 1 for "暂不更新" (also for Escape and a
// window close, so those never start the updater) and 0 for "立即更新" /
// "去官网下载".
class UpdaterDlg : public QDialog {
    Q_OBJECT
public:
    explicit UpdaterDlg(QWidget* parent = nullptr);

    // Shows "Marovi学生版已经更新版本至<version>" as the new-version line.
    void SetNewVersion(const QString& version);

    // Download-page form: the update button reads "去官网下载"; its result stays 0.
    void SetWebDownload();

public slots:
    // Escape and closing the window mean "暂不更新".
    void reject() override;

private:
    void SetupForm();

    QLabel* versionLab_ = nullptr;
    QPushButton* laterBtn_ = nullptr;
    QPushButton* updateBtn_ = nullptr;
};
