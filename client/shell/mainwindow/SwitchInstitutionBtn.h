#pragma once

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>

// The main window's "切换机构" button. Paints its text and icon itself (no button
// face); while a mouse button is held on it both are drawn shifted by (5, 3).
// Clicks are those of a push button. GUI thread only.
class SwitchInstitutionBtn : public QPushButton {
    Q_OBJECT
public:
    explicit SwitchInstitutionBtn(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    QPixmap icon_;
    QPoint pressOffset_;
};
