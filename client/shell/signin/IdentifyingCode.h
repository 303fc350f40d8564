#pragma once

#include <QLabel>
#include <QString>

class QMouseEvent;
class QPaintEvent;

// The picture code of the account sign-in: four letters in colours over noise,
// painted on a 76 x 28 white area. The random source is reseeded with the seconds
// since local midnight each time, so codes made within one second are equal.
// The colour table is shared by all instances. GUI thread only.
class IdentifyingCode : public QLabel {
    Q_OBJECT
public:
    // Makes new colours and a new code.
    explicit IdentifyingCode(QWidget* parent = nullptr);

    // Makes new colours and a new code and repaints at once.
    void Refresh();

    // The current code: four letters, a-z or A-Z.
    const QString& Code() const { return code_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A double click makes a new code (the colours stay) and repaints.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    static void MakeColors();
    void MakeCode();

    QString code_;
};
