#include "GifLoadingWid.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QVBoxLayout>

GifLoadingWid::GifLoadingWid(QWidget* parent) : QDialog(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    inner_ = new QWidget(this);
    outer->addWidget(inner_);
    auto* innerLayout = new QVBoxLayout(inner_);
    innerLayout->setSpacing(0);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(inner_);
    innerLayout->addWidget(label_);

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.png")));

    // The movie has no parent: the dialog deletes it so it never outlives the label.
    movie_ = new QMovie(QStringLiteral(":/Classvue/Resources/slices/loading.gif"));
    label_->setMovie(movie_.data());
    movie_->start();
}

GifLoadingWid::~GifLoadingWid()
{
    label_->clear();
    delete movie_.data();
}

void GifLoadingWid::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

void GifLoadingWid::keyPressEvent(QKeyEvent* event)
{
    // Only the owner ends the wait: an Escape must not end a request early.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
