#pragma once

#include "FramelessDialog.h"

#include <QByteArray>

class QEvent;
class QLabel;
class QShowEvent;

// A dark popup with the QR picture of the current institution, scanned with the
// Pelora app to buy courses. Shown modeless; it deletes itself when closed by its
// button, when it loses activation (the user clicked elsewhere) or by its owner.
// GUI thread only.
class QrHintDlg : public FramelessDialog {
    Q_OBJECT
public:
    // picture: the bytes of the QR picture in any format the pixmap loader
    // recognises; bytes that are no picture leave an empty white square.
    explicit QrHintDlg(const QByteArray& picture, QWidget* parent = nullptr);

private slots:
    void on_closeBtn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetupForm();

    QLabel* qrhint_ = nullptr;
    QLabel* qrimg_ = nullptr;
};
