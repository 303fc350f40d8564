/*
 * Builds the whole classroom window inside the given widget in one pass: a stylesheet, a nested
 * layout tree, and member pointers to the widgets the rest of the class works with. The left part
 * puts a 30-pixel title bar over a grid. The grid's rows hold the video strip, a stacked
 * board/screen area and the bottom tool bar, and the drawing tool column spans all three rows on
 * its right. The fixed-width chat panel sits to the right of everything. Styling and automatic
 * slot connection both key on object names, so each widget's name ties it to a rule in kStyleSheet
 * and to a slot. Only Setup assigns the member pointers, so it must run before any of them is
 * read.
 */
#include "KroWindowForm.h"

#include "PBarSliderPlus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Rules match either an object name (#name) or a type. An id rule outranks a type rule, so
// #chatLogo, #classTimeLab and #courseTitleLab override the white QLabel colour. Renaming a widget
// in Setup silently drops its styling.
const char kStyleSheet[] =
    "#KroWindow, #backWid{background:#ffffff;}"
    "#topWid, #mainWid{background:#2A2A2A;}"
    "#RenderWid, #paintWid{background:#202020;}"
    "#whiteBoardWid, #screenWid{background:white;}"
    "QLabel{color:white;font-family:\"微软雅黑\";}"
    "#chatLogo{color:#333333;}"
    "#classTimeLab{color:#666666;}"
    "#courseTitleLab{color:#797979;}"
    "QPushButton{border:none;background:transparent;color:white;}"
    "#leaveBtn{background:#B73027;color:#681E19;font-weight:bold;font-size:14px;}"
    "#sendMsgBtn{min-width:40px;max-width:40px;min-height:24px;max-height:24px;font-weight:bold;font-size:12px;"
    "background:rgba(29,169,162,1);border-radius:12px;}"
    "#chatListWidget{background:rgba(245,245,245,1);}"
    "#chatListWidget::item{background:transparent;}"
    "#chatSendMsgEdit{border:none;border-right:1px solid #EBEBEB;}"
    "QSlider::groove:horizontal{height:2px;border:1px solid #F39802;}"
    "QSlider::sub-page:horizontal{background:#F39802;}"
    "QSlider::add-page:horizontal{background:#474747;}"
    "QSlider::handle:horizontal{background:white;width:16px;height:16px;margin:-7px 0;border-radius:8px;}"
    "QScrollBar:horizontal{height:10px;}"
    "QScrollBar::handle:horizontal{background:rgb(48, 48, 48);}"
    "QScrollBar:vertical{width:10px;}"
    "QScrollBar::handle:vertical{background:rgb(153, 153, 153);}";

// Turns a bare image name into a Qt resource path, e.g. "pen.png" becomes
// ":/kro/Resources/kro/pen.png". A name with no matching resource just yields a null icon or
// pixmap.
QString Picture(const char* name)
{
    return QStringLiteral(":/kro/Resources/kro/") + QLatin1String(name);
}

// Makes a flat icon button that never takes keyboard focus, so clicking it leaves focus where it
// was, for example in the chat edit. With a null icon no icon is set, but the icon size is applied
// either way.
QPushButton* Button(QWidget* parent, const char* name, const char* icon, const QSize& iconSize)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (icon != nullptr)
        button->setIcon(QIcon(Picture(icon)));
    button->setIconSize(iconSize);
    return button;
}

// Centres a picture at its own size in a label. A default QSize() is invalid, so passing one skips
// the minimum size; a null picture leaves the label empty.
QLabel* PictureLabel(QWidget* parent, const char* name, const char* picture, const QSize& minimum)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (minimum.isValid())
        label->setMinimumSize(minimum);
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(false);
    if (picture != nullptr)
        label->setPixmap(QPixmap(Picture(picture)));
    return label;
}

}  // namespace

void KroWindowForm::Setup(QWidget* window)
{
    window->setObjectName(QStringLiteral("KroWindow"));
    window->setWindowTitle(QStringLiteral("小班课"));
    // 1099 is the sum of mainWid's 850-pixel minimum and the chat panel's fixed 249.
    window->resize(1099, 662);
    window->setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.png")));
    window->setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* windowGrid = new QGridLayout(window);
    windowGrid->setSpacing(0);
    windowGrid->setContentsMargins(0, 0, 0, 0);
    backWid = new QWidget(window);
    backWid->setObjectName(QStringLiteral("backWid"));
    // A plain QWidget paints stylesheet backgrounds only with WA_StyledBackground set; without it
    // the #backWid rule would not show.
    backWid->setAttribute(Qt::WA_StyledBackground, true);
    windowGrid->addWidget(backWid, 0, 0);
    auto* backLay = new QHBoxLayout(backWid);
    backLay->setSpacing(0);
    backLay->setContentsMargins(0, 0, 0, 0);

    // Left: top bar, then strip, board and bottom bar beside the tool column.
    mainWid = new QWidget(backWid);
    mainWid->setObjectName(QStringLiteral("mainWid"));
    mainWid->setAttribute(Qt::WA_StyledBackground, true);
    mainWid->setMinimumWidth(850);
    // Stretch 1 hands all width beyond the minimums to this side, while the chat panel keeps its
    // 249 pixels.
    backLay->addWidget(mainWid, 1);
    auto* mainVertical = new QVBoxLayout(mainWid);
    mainVertical->setSpacing(0);
    mainVertical->setContentsMargins(0, 0, 0, 0);

    topWid = new QWidget(mainWid);
    topWid->setObjectName(QStringLiteral("topWid"));
    topWid->setAttribute(Qt::WA_StyledBackground, true);
    topWid->setFixedHeight(30);
    auto* topLay = new QHBoxLayout(topWid);
    topLay->setContentsMargins(12, 0, 12, 0);
    courseTitleLab = new QLabel(QStringLiteral("课程名称"), topWid);
    courseTitleLab->setObjectName(QStringLiteral("courseTitleLab"));
    // Plain text format, so a title containing markup characters is shown literally.
    courseTitleLab->setTextFormat(Qt::PlainText);
    topLay->addWidget(courseTitleLab);
    topLay->addStretch(1);
    mainVertical->addWidget(topWid);

    mainLay = new QGridLayout();
    mainLay->setObjectName(QStringLiteral("mainLay"));
    mainLay->setSpacing(0);
    mainLay->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the grid all the height left under the 30-pixel bar.
    mainVertical->addLayout(mainLay, 1);

    RenderWid = new QWidget(mainWid);
    RenderWid->setObjectName(QStringLiteral("RenderWid"));
    RenderWid->setAttribute(Qt::WA_StyledBackground, true);
    RenderWid->setMinimumHeight(90);
    RenderLay = new QHBoxLayout(RenderWid);
    RenderLay->setObjectName(QStringLiteral("RenderLay"));
    RenderLay->setSpacing(2);
    RenderLay->setContentsMargins(0, 0, 0, 0);
    // The expanding spacers on both sides keep renderlay centred in the strip. Because teacherlay
    // is added before videolay, its items appear to the left of videolay's.
    RenderLay->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    renderlay = new QHBoxLayout();
    renderlay->setObjectName(QStringLiteral("renderlay"));
    renderlay->setSpacing(3);
    teacherlay = new QHBoxLayout();
    teacherlay->setObjectName(QStringLiteral("teacherlay"));
    teacherlay->setSpacing(0);
    videolay = new QHBoxLayout();
    videolay->setObjectName(QStringLiteral("videolay"));
    videolay->setSpacing(2);
    renderlay->addLayout(teacherlay);
    renderlay->addLayout(videolay);
    RenderLay->addLayout(renderlay);
    RenderLay->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Grid rows: 0 is the video strip, 1 the board stack, 2 the bottom bar; column 1 is filled by
    // paintWid further down.
    mainLay->addWidget(RenderWid, 0, 0);

    stackedWidget = new QStackedWidget(mainWid);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setMinimumSize(800, 450);
    stackedWidget->setMouseTracking(true);
    // Created without a parent; addWidget reparents it into the stack, so it is owned there and
    // counts as a descendant for connectSlotsByName.
    whiteBoardWid = new QWidget();
    whiteBoardWid->setObjectName(QStringLiteral("whiteBoardWid"));
    whiteBoardWid->setAttribute(Qt::WA_StyledBackground, true);
    // The board's window is re-parented into this widget's own X window.
    whiteBoardWid->setAttribute(Qt::WA_NativeWindow, true);
    stackedWidget->addWidget(whiteBoardWid);
    screenWid = new QWidget();
    screenWid->setObjectName(QStringLiteral("screenWid"));
    screenWid->setAttribute(Qt::WA_StyledBackground, true);
    // Native as well, giving this page its own X window id.
    screenWid->setAttribute(Qt::WA_NativeWindow, true);
    stackedWidget->addWidget(screenWid);
    // Page 0 is the board and page 1 is screenWid; the board is shown first.
    stackedWidget->setCurrentIndex(0);
    mainLay->addWidget(stackedWidget, 1, 0);

    auto* bottomWid = new QWidget(mainWid);
    bottomWid->setObjectName(QStringLiteral("bottomWid"));
    bottomToolLay = new QHBoxLayout(bottomWid);
    bottomToolLay->setObjectName(QStringLiteral("bottomToolLay"));
    bottomToolLay->setSpacing(35);
    bottomToolLay->setContentsMargins(20, 11, 13, 7);
    cameraBtn = Button(bottomWid, "cameraBtn", "camera.png", QSize(30, 47));
    homeWorkBtn = Button(bottomWid, "homeWorkBtn", "homework.png", QSize(40, 46));
    paintBtn = Button(bottomWid, "paintBtn", "active_paint.png", QSize(40, 47));
    fullBtn = Button(bottomWid, "fullBtn", "full.png", QSize(22, 44));
    bottomToolLay->addWidget(cameraBtn);
    bottomToolLay->addWidget(homeWorkBtn);
    bottomToolLay->addWidget(paintBtn);
    bottomToolLay->addWidget(fullBtn);
    auto* volLay = new QHBoxLayout();
    volLay->setObjectName(QStringLiteral("volLay"));
    volLay->setSpacing(10);
    micLogo = PictureLabel(bottomWid, "micLogo", "mic.png", QSize(20, 18));
    pBarSliderPlus = new PBarSliderPlus(bottomWid);
    pBarSliderPlus->setObjectName(QStringLiteral("pBarSliderPlus"));
    pBarSliderPlus->setMinimumSize(118, 19);
    // Equal minimum and maximum fix this widget at 118 by 19 pixels.
    pBarSliderPlus->setMaximumSize(118, 19);
    volLogo = PictureLabel(bottomWid, "volLogo", "active_vol.png", QSize(20, 18));
    volSlider = new QSlider(Qt::Horizontal, bottomWid);
    volSlider->setObjectName(QStringLiteral("volSlider"));
    // Volume runs from 0 to 100 and starts at 30.
    volSlider->setRange(0, 100);
    volSlider->setValue(30);
    volSlider->setMinimumWidth(100);
    volLay->addWidget(micLogo);
    volLay->addWidget(pBarSliderPlus);
    volLay->addWidget(volLogo);
    volLay->addWidget(volSlider);
    bottomToolLay->addLayout(volLay);
    // This spacer pushes the time label and the leave button to the right edge.
    bottomToolLay->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    classTimeLab = new QLabel(QStringLiteral("18:00-19:00"), bottomWid);
    classTimeLab->setObjectName(QStringLiteral("classTimeLab"));
    classTimeLab->setTextFormat(Qt::PlainText);
    bottomToolLay->addWidget(classTimeLab);
    // Built directly rather than through Button, so it shows text and keeps the default focus
    // policy; its look comes from the #leaveBtn rule.
    leaveBtn = new QPushButton(QStringLiteral("离开教室"), bottomWid);
    leaveBtn->setObjectName(QStringLiteral("leaveBtn"));
    leaveBtn->setFlat(true);
    leaveBtn->setMinimumSize(80, 36);
    bottomToolLay->addWidget(leaveBtn);
    mainLay->addWidget(bottomWid, 2, 0);

    paintWid = new QWidget(mainWid);
    paintWid->setObjectName(QStringLiteral("paintWid"));
    paintWid->setAttribute(Qt::WA_StyledBackground, true);
    paintWid->setFixedWidth(44);
    auto* paintLay = new QVBoxLayout(paintWid);
    paintLay->setSpacing(12);
    paintLay->setContentsMargins(6, 20, 6, 20);
    paintLay->setAlignment(Qt::AlignHCenter);
    // The tools start with their mute_ images. The first five are added in the same order as the
    // icon table in ClassroomPermissions: pen, erase, circular, rect, line.
    penBtn = Button(paintWid, "penBtn", "mute_pen.png", QSize(24, 24));
    eraseBtn = Button(paintWid, "eraseBtn", "mute_erase.png", QSize(24, 24));
    circularBtn = Button(paintWid, "circularBtn", "mute_circular.png", QSize(24, 24));
    rectBtn = Button(paintWid, "rectBtn", "mute_rect.png", QSize(24, 24));
    lineBtn = Button(paintWid, "lineBtn", "mute_line.png", QSize(24, 24));
    // No icon and an empty icon size; its own stylesheet paints a semi-transparent 17-pixel square
    // instead.
    colorBtn = Button(paintWid, "colorBtn", nullptr, QSize());
    colorBtn->setMaximumSize(17, 17);
    colorBtn->setMinimumSize(17, 17);
    colorBtn->setStyleSheet(QStringLiteral("background-color:rgba(15, 142, 243, 0.5);"));
    undoBtn = Button(paintWid, "undoBtn", "mute_undo.png", QSize(24, 24));
    redoBtn = Button(paintWid, "redoBtn", "mute_redo.png", QSize(24, 24));
    for (QPushButton* button : {penBtn, eraseBtn, circularBtn, rectBtn, lineBtn, colorBtn, undoBtn, redoBtn})
        paintLay->addWidget(button, 0, Qt::AlignHCenter);
    // A vertical slider has its maximum at the top, so the large mark goes above the slider and
    // the small one below it.
    maxPointLab = PictureLabel(paintWid, "maxPointLab", "mute_max_circular.png", QSize());
    penWidthSlider = new QSlider(Qt::Vertical, paintWid);
    penWidthSlider->setObjectName(QStringLiteral("penWidthSlider"));
    // Three pen widths, 1 to 3. A page step of 1 makes a click on the groove move by a single
    // width.
    penWidthSlider->setRange(1, 3);
    penWidthSlider->setPageStep(1);
    penWidthSlider->setMinimumHeight(60);
    minPointLab = PictureLabel(paintWid, "minPointLab", "mute_min_circular.png", QSize());
    paintLay->addWidget(maxPointLab, 0, Qt::AlignHCenter);
    paintLay->addWidget(penWidthSlider, 0, Qt::AlignHCenter);
    paintLay->addWidget(minPointLab, 0, Qt::AlignHCenter);
    paintLay->addStretch(1);
    // Spans rows 0 to 2 of column 1, so the tool column runs beside the strip, the board and the
    // bottom bar.
    mainLay->addWidget(paintWid, 0, 1, 3, 1);

    // Right: the chat panel with the window buttons in its top bar.
    chatWid = new QWidget(backWid);
    chatWid->setObjectName(QStringLiteral("chatWid"));
    chatWid->setMinimumWidth(249);
    // Equal minimum and maximum fix the panel width at 249.
    chatWid->setMaximumWidth(249);
    backLay->addWidget(chatWid);
    auto* chatLay = new QVBoxLayout(chatWid);
    chatLay->setSpacing(0);
    chatLay->setContentsMargins(0, 0, 0, 0);
    auto* chatTopLay = new QHBoxLayout();
    chatTopLay->setObjectName(QStringLiteral("chatTopLay"));
    chatTopLay->setContentsMargins(12, 5, 8, 5);
    chatLogo = new QLabel(QStringLiteral("聊天室"), chatWid);
    chatLogo->setObjectName(QStringLiteral("chatLogo"));
    minBtn = Button(chatWid, "minBtn", "min.png", QSize(20, 20));
    maxBtn = Button(chatWid, "maxBtn", "maxminum.png", QSize(20, 20));
    closeBtn = Button(chatWid, "closeBtn", "close.png", QSize(20, 20));
    chatTopLay->addWidget(chatLogo);
    chatTopLay->addStretch(1);
    chatTopLay->addWidget(minBtn);
    chatTopLay->addWidget(maxBtn);
    chatTopLay->addWidget(closeBtn);
    chatLay->addLayout(chatTopLay);
    chatListWidget = new QListWidget(chatWid);
    chatListWidget->setObjectName(QStringLiteral("chatListWidget"));
    chatListWidget->setMinimumHeight(540);
    chatListWidget->setFrameShape(QFrame::NoFrame);
    chatListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chatListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chatListWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With no selection, clicking a message highlights nothing. Pixel scrolling keeps tall items
    // from jumping a whole row at a time.
    chatListWidget->setSelectionMode(QAbstractItemView::NoSelection);
    chatLay->addWidget(chatListWidget, 1);
    auto* inputLay = new QHBoxLayout();
    inputLay->setContentsMargins(0, 6, 8, 6);
    inputLay->setSpacing(6);
    chatSendMsgEdit = new QTextEdit(chatWid);
    chatSendMsgEdit->setObjectName(QStringLiteral("chatSendMsgEdit"));
    chatSendMsgEdit->setFrameShape(QFrame::NoFrame);
    chatSendMsgEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chatSendMsgEdit->setPlaceholderText(QStringLiteral("在此输入内容......"));
    // Rejects rich text, so pasted formatting is dropped and the edit holds plain text only.
    chatSendMsgEdit->setAcceptRichText(false);
    chatSendMsgEdit->setFixedHeight(60);
    sendMsgBtn = new QPushButton(QStringLiteral("发送"), chatWid);
    sendMsgBtn->setObjectName(QStringLiteral("sendMsgBtn"));
    sendMsgBtn->setFlat(true);
    inputLay->addWidget(chatSendMsgEdit, 1);
    // Bottom alignment keeps the 24-pixel send button at the foot of the 60-pixel edit.
    inputLay->addWidget(sendMsgBtn, 0, Qt::AlignBottom);
    chatLay->addLayout(inputLay);

    // Must come last. It connects the window's on_<objectName>_<signal> slots to the descendants
    // that exist now, so a widget created after this call, or renamed, gets no automatic
    // connection.
    QMetaObject::connectSlotsByName(window);
}
