#pragma once

#include <QWidget>

class QLabel;

// One bubble of the full-screen chat overlay: a single label on a dark
// translucent background, as wide as its text plus padding and at most 250 px
// (longer texts wrap). The text is shown as plain text. GUI thread only.
class FullImMessage : public QWidget {
    Q_OBJECT
public:
    explicit FullImMessage(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return text_; }

private:
    void BuildForm();

    QString text_;
    QLabel* msgContent_ = nullptr;
};
