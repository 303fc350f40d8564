#pragma once

#include <QProgressBar>

class QPaintEvent;

// A level meter drawn as five dots in a row: value / (maximum / 5) of them teal,
// the rest grey. With the default range 0-100, 50 lights two dots and 100 all
// five. A maximum below 5 lights none. GUI thread only.
class AudioProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit AudioProgressBar(QWidget* parent = nullptr);

    // How many of the five dots the current value lights.
    int LitDots() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
