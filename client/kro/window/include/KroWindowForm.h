#pragma once

// The classroom window's form: every widget with its object name, size, text and
// picture, laid out as the window shows them. Built once by the window, which
// keeps the pointers (the widgets are the window's children). Slots named
// on_<object>_<signal> of the window are connected by name at the end of Setup.

class PBarSliderPlus;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;

struct KroWindowForm {
    QWidget* backWid = nullptr;
    QWidget* mainWid = nullptr;
    QWidget* topWid = nullptr;
    QLabel* courseTitleLab = nullptr;
    QGridLayout* mainLay = nullptr;

    // Video strip.
    QWidget* RenderWid = nullptr;
    QHBoxLayout* RenderLay = nullptr;
    QHBoxLayout* renderlay = nullptr;
    QHBoxLayout* teacherlay = nullptr;
    QHBoxLayout* videolay = nullptr;

    // Board area.
    QStackedWidget* stackedWidget = nullptr;
    QWidget* whiteBoardWid = nullptr;
    QWidget* screenWid = nullptr;

    // Tool column.
    QWidget* paintWid = nullptr;
    QPushButton* penBtn = nullptr;
    QPushButton* eraseBtn = nullptr;
    QPushButton* circularBtn = nullptr;
    QPushButton* rectBtn = nullptr;
    QPushButton* lineBtn = nullptr;
    QPushButton* colorBtn = nullptr;
    QPushButton* undoBtn = nullptr;
    QPushButton* redoBtn = nullptr;
    QLabel* maxPointLab = nullptr;
    QSlider* penWidthSlider = nullptr;
    QLabel* minPointLab = nullptr;

    // Bottom bar.
    QHBoxLayout* bottomToolLay = nullptr;
    QPushButton* cameraBtn = nullptr;
    QPushButton* homeWorkBtn = nullptr;
    QPushButton* paintBtn = nullptr;
    QPushButton* fullBtn = nullptr;
    QLabel* micLogo = nullptr;
    PBarSliderPlus* pBarSliderPlus = nullptr;
    QLabel* volLogo = nullptr;
    QSlider* volSlider = nullptr;
    QLabel* classTimeLab = nullptr;
    QPushButton* leaveBtn = nullptr;

    // Chat panel.
    QWidget* chatWid = nullptr;
    QLabel* chatLogo = nullptr;
    QPushButton* minBtn = nullptr;
    QPushButton* maxBtn = nullptr;
    QPushButton* closeBtn = nullptr;
    QListWidget* chatListWidget = nullptr;
    QTextEdit* chatSendMsgEdit = nullptr;
    QPushButton* sendMsgBtn = nullptr;

    void Setup(QWidget* window);
};
