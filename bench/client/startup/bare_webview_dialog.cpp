// The bare baseline of bench_startup's start-up figures: a plain Qt program that
// shows a dialog of the sign-in dialog's size holding one web view, built the
// usual way (view and page made before the dialog is shown), and loads the page
// named by its argument with what the school's sign-in page needs to run its
// script: Qt's web-channel client injected at document creation and an object
// "content" on the channel. Runs until killed.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <page url>\n", argv[0]);
        return 2;
    }

    QWebChannel channel;
    QObject content;
    channel.registerObject(QStringLiteral("content"), &content);

    QDialog dialog;
    dialog.resize(389, 565);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QWebEngineView(&dialog);
    layout->addWidget(view);

    QWebEnginePage* page = view->page();
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelScript.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("qwebchannel.js"));
        script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        page->scripts().insert(script);
    }
    page->setWebChannel(&channel);
    view->load(QUrl(QString::fromLocal8Bit(argv[1])));

    dialog.show();
    const int result = app.exec();
    page->setWebChannel(nullptr);
    return result;
}
