#pragma once

#include <QWidget>

class QHideEvent;
class QPushButton;
class QSlider;

// The volume popup: a slider 0-100 that jumps to the clicked place and a settings
// button. The player creates one per opening (speaker or microphone) and deletes
// the previous one. GUI thread only.
class AudioControl : public QWidget {
    Q_OBJECT
public:
    explicit AudioControl(QWidget* parent = nullptr);

    // Sets the slider (emits ValueChange when the value changes).
    void SetValue(const int& value);

signals:
    // The slider moved to value.
    void ValueChange(int value);
    // The settings button was clicked.
    void EmitConfigClicked();
    // The popup was hidden (closed by a click elsewhere or by its holder).
    void HideSignal();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void BuildForm();

    QSlider* volumeControl_ = nullptr;
    QPushButton* settingBtn_ = nullptr;
};
