#pragma once

#include <QIcon>
#include <QPushButton>

class QEvent;

// A push button that shows one icon under the mouse and another otherwise.
// Until SetIcons is called the button keeps whatever icon it was given.
// GUI thread only.
class HoverBtn : public QPushButton {
    Q_OBJECT
public:
    explicit HoverBtn(QWidget* parent = nullptr);

    // Loads the two picture files, sets the icon size and shows the normal icon.
    void SetIcons(const QString& hoverFile, const QString& normalFile, const QSize& iconSize);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QIcon hoverIcon_;
    QIcon normalIcon_;
};
